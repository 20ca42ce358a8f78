// The error interface `std::error::Error` shared by every error type of the OS layer (with its
// display and debug forms), `StringError`, the payload made from a plain message, and
// `ErrorAdapter<T>`, which makes any value with display and debug forms an `Error`.
#pragma once

#include <concepts>

#include "alloc/src/fmt/fmt.h"
#include "alloc/src/string/string.h"
#include "core/src/fmt/fmt.h"
#include "core/src/option/option.h"

namespace kelp::std::error {

// An error value that can describe itself and name the error that caused it. Implementations
// must be safe to send to and share between threads when boxed into an `io::Error`.
class KELP_API Error {
public:
    // May panic, as every owner's destructor may: errors hold owners.
    virtual ~Error() noexcept(false) = default;

    // A short description; the default is a fixed text asking for the display form instead.
    virtual ::kelp::str description() const;
    // The lower-level error; the default forwards to `source()`.
    virtual Option<const Error&> cause() const;
    // The lower-level error this one wraps, if any; the default has none.
    virtual Option<const Error&> source() const;
    // The display form (`{}`) and the debug form (`{:?}`), found by the formatting traits as for
    // any type that formats itself; every error type should give both. The defaults show the
    // description (through `pad`, and quoted).
    virtual core::fmt::Result fmt(core::fmt::Formatter& f) const;
    virtual core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;

protected:
    Error() = default;
    Error(const Error&) = default;
    Error(Error&&) = default;
    Error& operator=(const Error&) = default;
    Error& operator=(Error&&) noexcept(false) = default;
};

// An owned message used as an error payload. Its description is the message.
class KELP_API StringError final : public Error {
public:
    explicit StringError(String message) : message_(::std::move(message)) {}
    ::kelp::str as_str() const { return message_.as_str(); }
    ::kelp::str description() const override;
    // The message through `pad`.
    core::fmt::Result fmt(core::fmt::Formatter& f) const override;
    // The message quoted and escaped.
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override;

private:
    String message_;
};

// Any value with display and debug forms as an `Error`; its description is the value's own
// `description()` when it has one.
template <class T>
    requires(core::fmt::Implements<core::fmt::Display, T> && core::fmt::Implements<core::fmt::Debug, T>)
class ErrorAdapter final : public Error {
public:
    explicit ErrorAdapter(T value) : value_(::std::move(value)) {}
    const T& get_ref() const { return value_; }
    ::kelp::str description() const override {
        if constexpr (requires { ::kelp::str(value_.description()); })
            return ::kelp::str(value_.description());
        else
            return Error::description();
    }
    core::fmt::Result fmt(core::fmt::Formatter& f) const override {
        return core::fmt::Display<T>::fmt(value_, f);
    }
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override { return core::fmt::Debug<T>::fmt(value_, f); }

private:
    T value_;
};

}  // namespace kelp::std::error

