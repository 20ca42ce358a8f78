// The error interface `std::error::Error` shared by every error type of the OS layer, and
// `StringError`, the payload made from a plain message.
#pragma once

#include "alloc/src/string/string.h"
#include "core/src/option/option.h"

namespace kelp::std::error {

// An error value that can describe itself and name the error that caused it. Implementations
// must be safe to send to and share between threads when boxed into an `io::Error`.
class KELP_API Error {
public:
    virtual ~Error() = default;

    // A short description; the default is a fixed text asking for the display form instead.
    virtual ::kelp::str description() const;
    // The lower-level error; the default forwards to `source()`.
    virtual Option<const Error&> cause() const;
    // The lower-level error this one wraps, if any; the default has none.
    virtual Option<const Error&> source() const;

protected:
    Error() = default;
    Error(const Error&) = default;
    Error(Error&&) = default;
    Error& operator=(const Error&) = default;
    Error& operator=(Error&&) = default;
};

// An owned message used as an error payload. Its description is the message.
class KELP_API StringError final : public Error {
public:
    explicit StringError(String message) : message_(::std::move(message)) {}
    ::kelp::str as_str() const { return message_.as_str(); }
    ::kelp::str description() const override;

private:
    String message_;
};

}  // namespace kelp::std::error
