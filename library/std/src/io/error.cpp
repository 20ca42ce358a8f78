/*
 * Implements the I/O error value as a tag plus a union that holds an error number, a bare kind or
 * a pointer to an owned heap record. The factory functions set tag and union together, and the
 * accessors test the tag before reading the union, so the two must always change in step. An error
 * number is stored raw; its kind and message text are looked up again on each request. Only the
 * heap record needs freeing, either in release() or when into_inner() takes it over.
 */
#include "std/src/io/error.h"

#include "std/src/sys/unix/os.h"
#include "std/src/sys/unix/unix.h"

namespace kelp::std::io {

namespace {
struct KindText {
    ::kelp::str name;
    ::kelp::str description;
};
// Indexed by the numeric value of ErrorKind, so the rows must keep the enum's order: NotFound is 0
// and reads the first row, UnexpectedEof is 17 and reads the last.
constexpr KindText KIND_TEXT[] = {
    {"NotFound", "entity not found"},
    {"PermissionDenied", "permission denied"},
    {"ConnectionRefused", "connection refused"},
    {"ConnectionReset", "connection reset"},
    {"ConnectionAborted", "connection aborted"},
    {"NotConnected", "not connected"},
    {"AddrInUse", "address in use"},
    {"AddrNotAvailable", "address not available"},
    {"BrokenPipe", "broken pipe"},
    {"AlreadyExists", "entity already exists"},
    {"WouldBlock", "operation would block"},
    {"InvalidInput", "invalid input parameter"},
    {"InvalidData", "invalid data"},
    {"TimedOut", "timed out"},
    {"WriteZero", "write zero"},
    {"Interrupted", "operation interrupted"},
    {"Other", "other os error"},
    {"UnexpectedEof", "unexpected end of file"},
};
// Stops the build when a row is missing or extra (17 + 1 = 18 rows), as long as UnexpectedEof
// stays the last enumerator. Two swapped rows would still compile.
static_assert(sizeof KIND_TEXT / sizeof KIND_TEXT[0] == static_cast<usize>(ErrorKind::UnexpectedEof) + 1);
}  // namespace

::kelp::str description(ErrorKind kind) { return KIND_TEXT[static_cast<u8>(kind)].description; }

::kelp::str name(ErrorKind kind) { return KIND_TEXT[static_cast<u8>(kind)].name; }

Error Error::new_(ErrorKind kind, ::kelp::str message) { return new_(kind, String::from(message)); }

Error Error::new_(ErrorKind kind, String message) {
    return new_(kind, Box<Dyn<error::Error>>(Box<error::StringError>::new_(error::StringError(::std::move(message)))));
}

Error Error::new_(ErrorKind kind, Box<Dyn<error::Error>> payload) {
    Payload u;
    // The union holds a plain pointer, so ownership leaves the Box here; release() and
    // into_inner() each rebuild a Box from it to free the record.
    u.custom = Box<Custom>::new_(Custom{kind, ::std::move(payload)}).into_raw();
    return Error(Repr::Custom, u);
}

Error Error::last_os_error() { return from_raw_os_error(sys::unix::os::errno_()); }

Error Error::from_raw_os_error(i32 code) {
    Payload u;
    u.code = code;
    return Error(Repr::Os, u);
}

void Error::release() {
    if (repr_ == Repr::Custom) {
        // Reset first so that the error owns nothing while the payload's destructor runs.
        Custom* c = u_.custom;
        forget();
        // The temporary Box dies at the end of this statement and deletes the record together with
        // its payload.
        Box<Custom>::from_raw(c);
    }
}

ErrorKind Error::kind() const {
    switch (repr_) {
        case Repr::Os: return sys::unix::decode_error_kind(u_.code);
        case Repr::Simple: return u_.kind;
        case Repr::Custom: return u_.custom->kind;
    }
    // Each Repr value returns above. A new one added without its own case would reach this line,
    // which is undefined behaviour.
    __builtin_unreachable();
}

Option<i32> Error::raw_os_error() const {
    if (repr_ == Repr::Os) return u_.code;
    return {};
}

Option<const error::Error&> Error::get_ref() const {
    if (repr_ == Repr::Custom) return Option<const error::Error&>(*u_.custom->error);
    return {};
}

Option<error::Error&> Error::get_mut() {
    if (repr_ == Repr::Custom) return Option<error::Error&>(*u_.custom->error);
    return {};
}

Option<Box<Dyn<error::Error>>> Error::into_inner() && {
    if (repr_ != Repr::Custom) return {};
    Box<Custom> c = Box<Custom>::from_raw(u_.custom);
    // The local Box owns the record from here on; without this reset the destructor would free it
    // a second time.
    forget();
    return Option<Box<Dyn<error::Error>>>(::std::move(c->error));
}

::kelp::str Error::description() const {
    if (repr_ == Repr::Custom) return u_.custom->error->description();
    // The io:: qualifier picks the free function, since the member of the same name hides it here.
    return io::description(kind());
}

Option<const error::Error&> Error::cause() const {
    if (repr_ == Repr::Custom) return u_.custom->error->cause();
    return {};
}

Option<const error::Error&> Error::source() const {
    // Skips the payload itself and goes straight to what lies beneath it; get_ref() is the way to
    // reach the payload.
    if (repr_ == Repr::Custom) return u_.custom->error->source();
    return {};
}

core::fmt::Result Error::fmt(core::fmt::Formatter& f) const {
    switch (repr_) {
        case Repr::Os: {
            String detail = sys::unix::os::error_string(u_.code);
            return f.write_fmt(KELP_FORMAT_ARGS("{} (os error {})", detail, u_.code));
        }
        case Repr::Simple: return f.write_fmt(KELP_FORMAT_ARGS("{}", io::description(u_.kind)));
        case Repr::Custom: return u_.custom->error->fmt(f);
    }
    __builtin_unreachable();
}

core::fmt::Result Error::fmt_debug(core::fmt::Formatter& f) const {
    switch (repr_) {
        case Repr::Os: {
            String message = sys::unix::os::error_string(u_.code);
            return f.debug_struct("Os")
                .field("code", u_.code)
                .field("kind", sys::unix::decode_error_kind(u_.code))
                .field("message", message)
                .finish();
        }
        case Repr::Simple: return f.debug_tuple("Kind").field(u_.kind).finish();
        case Repr::Custom:
            return f.debug_struct("Custom").field("kind", u_.custom->kind).field("error", *u_.custom->error).finish();
    }
    __builtin_unreachable();
}

}  // namespace kelp::std::io

namespace kelp::core::fmt {
Result Debug<::kelp::std::io::ErrorKind>::fmt(::kelp::std::io::ErrorKind kind, Formatter& f) {
    return f.write_str(::kelp::std::io::name(kind));
}
}  // namespace kelp::core::fmt
