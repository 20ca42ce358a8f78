// Checked conversion of integers to characters.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/result/result.h"

namespace kelp::core::char_ {

// The error of converting an integer that is not a Unicode scalar value (a surrogate
// D800..DFFF, or above 10FFFF) to a character.
struct CharTryFromError {
    static constexpr ::kelp::str description() { return "converted integer out of range for `char`"; }
    friend constexpr bool operator==(CharTryFromError, CharTryFromError) { return true; }
};

// Whether v is a Unicode scalar value.
constexpr bool is_scalar_value(u32 v) { return v < 0xD800 || (v > 0xDFFF && v <= 0x10FFFF); }

// v as a character, or `CharTryFromError` when it is not a scalar value.
inline Result<char32_t, CharTryFromError> try_from_u32(u32 v) {
    if (is_scalar_value(v)) return Ok(static_cast<char32_t>(v));
    return Err(CharTryFromError{});
}
// v as a character, or none when it is not a scalar value.
inline Option<char32_t> from_u32(u32 v) {
    if (is_scalar_value(v)) return static_cast<char32_t>(v);
    return {};
}
// v as a character; the caller guarantees it is a scalar value.
constexpr char32_t from_u32_unchecked(u32 v) { return static_cast<char32_t>(v); }

}  // namespace kelp::core::char_

namespace kelp::core::fmt {
// The description, through `pad`.
template <>
struct Display<core::char_::CharTryFromError> {
    KELP_API static Result fmt(core::char_::CharTryFromError e, Formatter& f);
};
// "CharTryFromError(())".
template <>
struct Debug<core::char_::CharTryFromError> {
    KELP_API static Result fmt(core::char_::CharTryFromError e, Formatter& f);
};
}  // namespace kelp::core::fmt
