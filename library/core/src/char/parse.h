// Parsing a `char` from text: `FromStr<char32_t>` and its error `ParseCharError`.
#pragma once

#include "core/src/str/parse.h"

namespace kelp::core::char_::convert {

enum class CharErrorKind : u8 {
    EmptyString,   // the text was empty
    TooManyChars,  // the text held more than one character
};

// The error of parsing a `char` from text that is not exactly one character.
class ParseCharError {
public:
    constexpr explicit ParseCharError(CharErrorKind kind) : kind_(kind) {}
    constexpr CharErrorKind kind() const { return kind_; }
    // "cannot parse char from empty string" or "too many characters in string" (also the display
    // form).
    KELP_API ::kelp::str description() const;
    friend constexpr bool operator==(ParseCharError, ParseCharError) = default;

private:
    CharErrorKind kind_;
};

}  // namespace kelp::core::char_::convert

namespace kelp::core::char_ {
using convert::CharErrorKind;
using convert::ParseCharError;
}  // namespace kelp::core::char_

namespace kelp::core::str {
// The one character the text holds.
template <>
struct FromStr<char32_t> {
    using Err = char_::ParseCharError;
    KELP_API static ::kelp::Result<char32_t, Err> from_str(::kelp::str text);
};
}  // namespace kelp::core::str

namespace kelp::core::fmt {
// The name of the kind ("EmptyString"), written as it is.
template <>
struct Debug<core::char_::CharErrorKind> {
    KELP_API static Result fmt(core::char_::CharErrorKind kind, Formatter& f);
};
// The message through `pad`.
template <>
struct Display<core::char_::ParseCharError> {
    KELP_API static Result fmt(const core::char_::ParseCharError& e, Formatter& f);
};
// "ParseCharError { kind: EmptyString }".
template <>
struct Debug<core::char_::ParseCharError> {
    KELP_API static Result fmt(const core::char_::ParseCharError& e, Formatter& f);
};
}  // namespace kelp::core::fmt
