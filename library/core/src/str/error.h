// `Utf8Error`: where and how a byte sequence stops being UTF-8.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/option/option.h"

namespace kelp::core::str::error {

// The outcome of failed validation. `valid_up_to` bytes from the start form valid UTF-8; the
// sequence after them is either invalid (`error_len` 1 to 3 bytes) or cut off by the end of input
// (`error_len` none, more bytes could have completed it).
class Utf8Error {
public:
    Utf8Error(usize valid_up_to, Option<u8> error_len)
        : valid_up_to_(valid_up_to), error_len_(error_len.is_some() ? *error_len : 0) {}

    // Length of the longest valid prefix.
    constexpr usize valid_up_to() const { return valid_up_to_; }
    // Length of the invalid sequence at valid_up_to(); none when the input ended inside a
    // sequence that could still have been completed.
    Option<u8> error_len() const { return error_len_ != 0 ? Option<u8>(error_len_) : Option<u8>(); }
    static constexpr ::kelp::str description() { return "invalid utf-8: corrupt contents"; }

    friend constexpr bool operator==(const Utf8Error&, const Utf8Error&) = default;

private:
    usize valid_up_to_;
    u8 error_len_;  // 0: none
};

}  // namespace kelp::core::str::error

namespace kelp::core::fmt {
// "invalid utf-8 sequence of {error_len} bytes from index {valid_up_to}", or "incomplete utf-8 byte
// sequence from index {valid_up_to}" when there is no error length.
template <>
struct Display<core::str::error::Utf8Error> {
    KELP_API static Result fmt(const core::str::error::Utf8Error& e, Formatter& f);
};
// "Utf8Error { valid_up_to: 1, error_len: Some(1) }".
template <>
struct Debug<core::str::error::Utf8Error> {
    KELP_API static Result fmt(const core::str::error::Utf8Error& e, Formatter& f);
};
}  // namespace kelp::core::fmt

namespace kelp {
using core::str::error::Utf8Error;
}
