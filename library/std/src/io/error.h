// `std::io::Error`: an operating-system error number, a bare category (`ErrorKind`) or a category
// with an owned payload; `std::io::Result<T>` is a result holding a value or such an error.
#pragma once

#include <concepts>

#include "alloc/src/boxed/boxed.h"
#include "alloc/src/string/string.h"
#include "core/src/meta/meta.h"
#include "std/src/error/error.h"

namespace kelp::std::io {

// The category of an I/O error. The names are the debug forms; see `description`.
enum class ErrorKind : u8 {
    NotFound,
    PermissionDenied,
    ConnectionRefused,
    ConnectionReset,
    ConnectionAborted,
    NotConnected,
    AddrInUse,
    AddrNotAvailable,
    BrokenPipe,
    AlreadyExists,
    WouldBlock,
    InvalidInput,
    InvalidData,
    TimedOut,
    WriteZero,
    Interrupted,
    Other,
    UnexpectedEof,
};

// The fixed description of a kind, e.g. "entity not found".
KELP_API ::kelp::str description(ErrorKind kind);
// The name of a kind, e.g. "NotFound".
KELP_API ::kelp::str name(ErrorKind kind);

class Error;
template <class T>
using Result = ::kelp::Result<T, Error>;

// The payload record of a `Custom` error; lives on the heap, owned by the error.
struct Custom {
    ErrorKind kind;
    Box<Dyn<error::Error>> error;
};

class KELP_API Error final : public error::Error {
public:
    // A `Simple` error of that kind.
    Error(ErrorKind kind) : repr_(Repr::Simple) { u_.kind = kind; }

    // A `Custom` error of that kind whose payload is the message (as a `StringError`).
    static Error new_(ErrorKind kind, ::kelp::str message);
    static Error new_(ErrorKind kind, String message);
    // A `Custom` error owning the payload.
    static Error new_(ErrorKind kind, Box<Dyn<error::Error>> payload);
    // A payload that is not an `error::Error` itself is wrapped in an `error::ErrorAdapter`.
    template <class E>
        requires(!::std::same_as<::std::remove_cvref_t<E>, error::Error> && !::std::same_as<E, String> &&
                 !::std::is_pointer_v<E> &&  // a text literal is a message, not a payload
                 (::kelp::core::meta::derived<E, error::Error> ||
                  requires { sizeof(error::ErrorAdapter<E>); }))
    static Error new_(ErrorKind kind, E payload) {
        if constexpr (::kelp::core::meta::derived<E, error::Error>)
            return new_(kind, Box<Dyn<error::Error>>(Box<E>::new_(::std::move(payload))));
        else
            return new_(kind, Box<Dyn<error::Error>>(Box<error::ErrorAdapter<E>>::make(::std::move(payload))));
    }
    // The calling thread's current `errno` as an `Os` error; call it right after the failing call.
    static Error last_os_error();
    // An `Os` error holding `code`.
    static Error from_raw_os_error(i32 code);

    // A moved-from error is `Simple` of kind `Other`.
    Error(Error&& o) noexcept : repr_(o.repr_), u_(o.u_) { o.forget(); }
    // The old value is released last, after o is installed: it may own o (an error wrapped in
    // this one), and its payload's destructor may panic.
    Error& operator=(Error&& o) noexcept(false) {
        if (this != &o) {
            Error old(::std::move(*this));
            repr_ = o.repr_;
            u_ = o.u_;
            o.forget();
        }
        return *this;
    }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    ~Error() override { release(); }

    // `Os`: the kind its number maps to; otherwise the stored kind.
    ErrorKind kind() const;
    // The error number of an `Os` error.
    Option<i32> raw_os_error() const;
    // The payload of a `Custom` error.
    Option<const error::Error&> get_ref() const;
    Option<error::Error&> get_mut();
    // The payload of a `Custom` error, releasing the record; none for the other cases.
    Option<Box<Dyn<error::Error>>> into_inner() &&;

    // The kind's description, or the payload's for `Custom`.
    ::kelp::str description() const override;
    // None, or the payload's own cause / source for `Custom`.
    Option<const error::Error&> cause() const override;
    Option<const error::Error&> source() const override;
    // `Os`: "{message} (os error {code})"; `Simple`: the kind's description (both without the
    // caller's width or fill); `Custom`: the payload's display form with the caller's formatter.
    core::fmt::Result fmt(core::fmt::Formatter& f) const override;
    // Os { code, kind, message }, Kind(NotFound) or Custom { kind, error }.
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override;

private:
    enum class Repr : u8 { Os, Simple, Custom };
    union Payload {
        i32 code;
        ErrorKind kind;
        Custom* custom;
    };
    Error(Repr repr, Payload u) : repr_(repr), u_(u) {}
    void release();
    // Leaves a moved-from error owning nothing.
    void forget() {
        repr_ = Repr::Simple;
        u_.kind = ErrorKind::Other;
    }

    Repr repr_;
    Payload u_;
};

namespace detail {
// Whether a failed read or write is to be retried: a signal cut it short.
inline bool interrupted(const Error& e) { return e.kind() == ErrorKind::Interrupted; }
}  // namespace detail

}  // namespace kelp::std::io

namespace kelp::core::fmt {
// The kind's name.
template <>
struct Debug<::kelp::std::io::ErrorKind> {
    KELP_API static Result fmt(::kelp::std::io::ErrorKind kind, Formatter& f);
};
}  // namespace kelp::core::fmt

namespace kelp {
template <>
struct is_trivially_relocatable<std::io::Error> : ::std::true_type {};
}  // namespace kelp
