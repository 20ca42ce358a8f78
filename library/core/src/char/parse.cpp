/*
 * Parses text holding exactly one character and formats the errors for empty or longer text. The
 * parser decodes the UTF-8 bytes by hand and relies on the text being valid, as it checks no
 * continuation bytes.
 */
#include "core/src/char/parse.h"

#include "core/src/fmt/builders.h"

namespace kelp::core::char_::convert {

namespace {
::kelp::str kind_name(CharErrorKind kind) {
    return kind == CharErrorKind::EmptyString ? ::kelp::str("EmptyString") : ::kelp::str("TooManyChars");
}
}  // namespace

::kelp::str ParseCharError::description() const {
    return kind_ == CharErrorKind::EmptyString ? ::kelp::str("cannot parse char from empty string")
                                               : ::kelp::str("too many characters in string");
}

}  // namespace kelp::core::char_::convert

namespace kelp::core::str {

::kelp::Result<char32_t, char_::ParseCharError> FromStr<char32_t>::from_str(::kelp::str text) {
    using char_::CharErrorKind;
    usize n = text.len();
    if (n == 0) return ::kelp::Err(char_::ParseCharError(CharErrorKind::EmptyString));
    // The text is valid UTF-8, so the lead byte alone gives the first character's length.
    u8 b = text.byte(0);
    usize w = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // Valid text cannot be shorter than its lead byte announces, so a mismatch means that more
    // characters follow.
    if (n != w) return ::kelp::Err(char_::ParseCharError(CharErrorKind::TooManyChars));
    // The mask strips the length bits from the lead byte: 0x1F, 0x0F or 0x07 for widths 2 to 4.
    // For C3 A9 it leaves 3, and the loop appends 0x29 to give U+00E9.
    u32 c = w == 1 ? b : (b & (0x7Fu >> w));
    for (usize i = 1; i < w; ++i) c = (c << 6) | (text.byte(i) & 0x3Fu);
    return ::kelp::Ok(static_cast<char32_t>(c));
}

}  // namespace kelp::core::str

namespace kelp::core::fmt {
Result Debug<core::char_::CharErrorKind>::fmt(core::char_::CharErrorKind kind, Formatter& f) {
    return f.write_str(core::char_::convert::kind_name(kind));
}
Result Display<core::char_::ParseCharError>::fmt(const core::char_::ParseCharError& e, Formatter& f) {
    return f.pad(e.description());
}
Result Debug<core::char_::ParseCharError>::fmt(const core::char_::ParseCharError& e, Formatter& f) {
    return f.debug_struct("ParseCharError").field("kind", e.kind()).finish();
}
}  // namespace kelp::core::fmt
