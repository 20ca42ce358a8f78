/*
 * Builds, checks and takes apart byte strings that end in their only NUL, and prints them and
 * their errors. Every checked constructor finds the first NUL with one search and then either
 * accepts the buffer or hands back an error. Owned strings keep an allocation of exactly their
 * length with the NUL, which lets a pointer go out to C and be taken back later by measuring it
 * again. A moved-from owner holds no allocation, so the methods that give the buffer away first
 * make a one-byte one.
 */
#include "std/src/ffi/c_str.h"

#include <cstring>

#include "alloc/src/fmt/debug.h"
#include "core/src/fmt/fmt.h"
#include "core/src/str/converts.h"

namespace kelp::std::ffi::c_str {

namespace {

// Index of the first NUL, so the bytes a, 0, b, 0 give 1. Empty input returns early because its
// data pointer may be null, which memchr must not be given.
Option<usize> find_nul(::std::span<const u8> bytes) {
    if (bytes.empty()) return None;
    const void* hit = ::std::memchr(bytes.data(), 0, bytes.size());
    if (hit == nullptr) return None;
    return static_cast<usize>(static_cast<const u8*>(hit) - bytes.data());
}

// Copies borrowed bytes into a buffer with room for the NUL, so that appending it never
// reallocates.
Vec<u8> copy_with_room_for_nul(::std::span<const u8> bytes) {
    Vec<u8> v = Vec<u8>::with_capacity(bytes.size() + 1);
    v.extend_from_slice(bytes);
    return v;
}

}  // namespace

::kelp::str FromBytesWithNulError::description() const {
    if (kind_ == FromBytesWithNulErrorKind::InteriorNul) return "data provided contains an interior nul byte";
    return "data provided is not nul terminated";
}

// The stored length counts the NUL, so "abc" is held with length 4.
CStr CStr::from_ptr(const char* p) { return CStr(p, ::std::strlen(p) + 1); }

Result<CStr, FromBytesWithNulError> CStr::from_bytes_with_nul(::std::span<const u8> bytes) {
    Option<usize> nul = find_nul(bytes);
    if (nul.is_none()) return Err(FromBytesWithNulError::not_nul_terminated());
    // The first NUL must also be the last byte: for a, 0, b, 0 it is at 1, and 2 differs from the
    // size 4, giving InteriorNul(1).
    if (*nul + 1 != bytes.size()) return Err(FromBytesWithNulError::interior_nul(*nul));
    return Ok(from_bytes_with_nul_unchecked(bytes));
}

Result<::kelp::str, Utf8Error> CStr::to_str() const { return core::str::converts::from_utf8(to_bytes()); }

Cow<::kelp::str> CStr::to_string_lossy() const { return String::from_utf8_lossy(to_bytes()); }

NulError::operator io::Error() && { return io::Error::new_(io::ErrorKind::InvalidInput, "data provided contains a nul byte"); }

CString CStr::to_owned() const {
    ::std::span<const u8> bytes = to_bytes_with_nul();
    return CString(Vec<u8>::from(bytes).into_boxed_slice());
}

CString CStr::into_c_string() const { return to_owned(); }

void CStr::clone_into(CString& target) const {
    const char* t = reinterpret_cast<const char*>(target.inner_.begin());
    // Such a view would lose its bytes when the buffer below is cleared and refilled.
    if (t != nullptr && ptr_ >= t && ptr_ < t + target.inner_.len()) {
        // A view of the target itself (the whole or a tail): copy out first.
        target = to_owned();
        return;
    }
    // The box carries no spare room, so its length n serves as both length and capacity of the
    // vector; a moved-from target gives null and starts from an empty vector.
    usize n;
    u8* p = target.inner_.into_raw(n);
    Vec<u8> buf = p ? Vec<u8>::from_raw_parts(p, n, n) : Vec<u8>();
    buf.clear();
    buf.extend_from_slice(to_bytes_with_nul());
    // Cuts the buffer back to its length: "hi" copied into a target that held "hello" fills 3 of 6
    // bytes, and from_raw relies on the two being equal.
    target.inner_ = ::std::move(buf).into_boxed_slice();
}

bool operator==(CStr a, CStr b) {
    // The lengths count the NUL and are at least 1, so subtracting cannot wrap, and the NUL itself
    // needs no comparing.
    return a.len_ == b.len_ && ::std::memcmp(a.ptr_, b.ptr_, a.len_ - 1) == 0;
}

::std::strong_ordering operator<=>(CStr a, CStr b) {
    // Compares the shared part without either NUL, then lets length decide: "ab" and "abc" agree
    // over 2 bytes, and 3 against 4 makes "ab" less. memcmp compares unsigned bytes, so 0xFF sorts
    // after ASCII.
    usize n = a.len_ < b.len_ ? a.len_ - 1 : b.len_ - 1;
    int c = n ? ::std::memcmp(a.ptr_, b.ptr_, n) : 0;
    if (c != 0) return c < 0 ? ::std::strong_ordering::less : ::std::strong_ordering::greater;
    return a.len_ <=> b.len_;
}

CString::CString() : CString(CStr().to_owned()) {}

Result<CString, NulError> CString::new_(::std::span<const u8> bytes) { return _new(copy_with_room_for_nul(bytes)); }

Result<CString, NulError> CString::new_(::kelp::str text) { return _new(copy_with_room_for_nul(text.as_bytes())); }

Result<CString, NulError> CString::new_(Vec<u8> bytes) { return _new(::std::move(bytes)); }

Result<CString, NulError> CString::new_(String text) { return _new(::std::move(text).into_bytes()); }

Result<CString, NulError> CString::_new(Vec<u8> bytes) {
    Option<usize> nul = find_nul(bytes.as_slice());
    if (nul.is_some()) return Err(NulError(*nul, ::std::move(bytes)));
    return Ok(from_vec_unchecked(::std::move(bytes)));
}

CString CString::from_vec_unchecked(Vec<u8> bytes) {
    // Asks for just the one byte the NUL needs, where a plain push could grow the buffer further
    // and leave more to trim when it is boxed.
    bytes.reserve_exact(1);
    bytes.push(0);
    return CString(::std::move(bytes).into_boxed_slice());
}

Result<CString, FromVecWithNulError> CString::from_vec_with_nul(Vec<u8> bytes) {
    Option<usize> nul = find_nul(bytes.as_slice());
    if (nul.is_none()) return Err(FromVecWithNulError(FromBytesWithNulError::not_nul_terminated(), ::std::move(bytes)));
    if (*nul + 1 != bytes.len())
        return Err(FromVecWithNulError(FromBytesWithNulError::interior_nul(*nul), ::std::move(bytes)));
    return Ok(from_vec_with_nul_unchecked(::std::move(bytes)));
}

CString CString::from_vec_with_nul_unchecked(Vec<u8> bytes) { return CString(::std::move(bytes).into_boxed_slice()); }

CString CString::from_raw(char* p) {
    // This length becomes the size of the owned block, so it must match what into_raw gave out; a
    // NUL written earlier by C would make it too small.
    usize n = ::std::strlen(p) + 1;
    return CString(Box<u8[]>::from_raw(reinterpret_cast<u8*>(p), n));
}

Vec<u8> CString::into_bytes() && {
    Vec<u8> v = ::std::move(*this).into_bytes_with_nul();
    // Removes the NUL, which is there even for a moved-from string.
    v.pop();
    return v;
}

Vec<u8> CString::into_bytes_with_nul() && {
    if (inner_.len() == 0) return Vec<u8>{0};
    usize n;
    u8* p = inner_.into_raw(n);
    return Vec<u8>::from_raw_parts(p, n, n);
}

char* CString::into_raw() && {
    // The caller must receive a real allocation that from_raw can own later, which the static
    // empty string behind as_ptr could not be.
    if (inner_.len() == 0) inner_ = Vec<u8>{0}.into_boxed_slice();
    usize n;
    return reinterpret_cast<char*>(inner_.into_raw(n));
}

Result<String, IntoStringError> CString::into_string() && {
    Result<::kelp::str, Utf8Error> text = as_c_str().to_str();
    // Invalid: the same allocation goes back inside the error, NUL and all.
    if (text.is_err()) return Err(IntoStringError(::std::move(*this), text.error()));
    // The bytes were validated just above, so they need no second check; text views this buffer
    // and is not used after the move.
    return Ok(String::from_utf8_unchecked(::std::move(*this).into_bytes()));
}

}  // namespace kelp::std::ffi::c_str

namespace kelp::core::fmt {

Result Debug<std::ffi::c_str::CStr>::fmt(const std::ffi::c_str::CStr& s, Formatter& f) {
    static constexpr char HEX[] = "0123456789abcdef";
    KELP_TRY(f.write_char(U'"'));
    ::std::span<const u8> bytes = s.to_bytes();
    usize run = 0;  // start of the pending stretch of bytes written as themselves
    // Runs one step past the end so that the last pending stretch is written too. For a, tab, b: i
    // = 1 writes "a" and the escape and sets run to 2, then i = 3 writes "b".
    for (usize i = 0; i <= bytes.size(); ++i) {
        char esc[4];
        usize n = 0;
        if (i < bytes.size()) {
            u8 b = bytes[i];
            switch (b) {
                case '\t': esc[0] = '\\', esc[1] = 't', n = 2; break;
                case '\r': esc[0] = '\\', esc[1] = 'r', n = 2; break;
                case '\n': esc[0] = '\\', esc[1] = 'n', n = 2; break;
                case '\'': case '"': case '\\': esc[0] = '\\', esc[1] = static_cast<char>(b), n = 2; break;
                default:
                    if (b < 0x20 || b > 0x7E) {
                        // The high and low halves of the byte pick one digit each: 0x1B becomes
                        // \x1b.
                        esc[0] = '\\', esc[1] = 'x', esc[2] = HEX[b >> 4], esc[3] = HEX[b & 15], n = 4;
                    }
            }
            if (n == 0) continue;
        }
        // The stretch holds only bytes from 0x20 to 0x7E, so it is valid UTF-8 without a check.
        if (i > run) KELP_TRY(f.write_str(::kelp::str::from_utf8_unchecked(bytes.data() + run, i - run)));
        if (n > 0) KELP_TRY(f.write_str(::kelp::str::from_utf8_unchecked(esc, n)));
        run = i + 1;
    }
    return f.write_char(U'"');
}

Result Debug<std::ffi::c_str::FromBytesWithNulErrorKind>::fmt(const std::ffi::c_str::FromBytesWithNulErrorKind& k,
                                                               Formatter& f) {
    return f.write_str(k == std::ffi::c_str::FromBytesWithNulErrorKind::InteriorNul ? ::kelp::str("InteriorNul")
                                                                                   : ::kelp::str("NotNulTerminated"));
}

}  // namespace kelp::core::fmt

namespace kelp::std::ffi::c_str {

namespace {
// The kind with its position, as the kind alone cannot carry it.
struct KindWithPos {
    // None stands for NotNulTerminated, since nul_position() gives a position only for an interior
    // NUL.
    Option<usize> pos;
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
        if (pos.is_none()) return f.write_str("NotNulTerminated");
        return f.debug_tuple("InteriorNul").field(*pos).finish();
    }
};

}  // namespace

core::fmt::Result detail::Utf8Source::fmt(core::fmt::Formatter& f) const { return core::fmt::Display<Utf8Error>::fmt(e_, f); }

core::fmt::Result detail::Utf8Source::fmt_debug(core::fmt::Formatter& f) const {
    return core::fmt::Debug<Utf8Error>::fmt(e_, f);
}

core::fmt::Result NulError::fmt(core::fmt::Formatter& f) const {
    return f.write_fmt(KELP_FORMAT_ARGS("nul byte found in provided data at position: {}", pos_));
}

core::fmt::Result NulError::fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("NulError").field(pos_).field(as_bytes()).finish();
}

core::fmt::Result FromBytesWithNulError::fmt(core::fmt::Formatter& f) const {
    KELP_TRY(f.write_str(description()));
    // The description lacks the position, so it is appended for an interior NUL only.
    if (nul_position().is_some()) return f.write_fmt(KELP_FORMAT_ARGS(" at byte pos {}", *nul_position()));
    return Ok();
}

core::fmt::Result FromBytesWithNulError::fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("FromBytesWithNulError").field("kind", KindWithPos{nul_position()}).finish();
}

core::fmt::Result FromVecWithNulError::fmt(core::fmt::Formatter& f) const {
    // The text is spelled out here because this type does not override description(); it says "at
    // pos" where FromBytesWithNulError says "at byte pos".
    if (nul_position().is_some())
        return f.write_fmt(KELP_FORMAT_ARGS("data provided contains an interior nul byte at pos {}", *nul_position()));
    return f.write_str("data provided is not nul terminated");
}

core::fmt::Result FromVecWithNulError::fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_struct("FromVecWithNulError")
        .field("error_kind", KindWithPos{nul_position()})
        .field("bytes", as_bytes())
        .finish();
}

core::fmt::Result IntoStringError::fmt(core::fmt::Formatter& f) const { return f.write_str(description()); }

core::fmt::Result IntoStringError::fmt_debug(core::fmt::Formatter& f) const {
    // The inner string prints in its escaped form, so the bytes that failed as UTF-8 show up as
    // \xNN.
    return f.debug_struct("IntoStringError")
        .field("inner", as_cstring())
        .field("error", utf8_error())
        .finish();
}

}  // namespace kelp::std::ffi::c_str
