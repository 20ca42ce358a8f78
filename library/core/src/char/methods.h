// Classification and case conversion of single characters, built on the Unicode tables.
#pragma once

#include "core/src/char/case.h"
#include "core/src/primitive.h"
#include "core/src/unicode/unicode_data.h"

namespace kelp::core::char_ {

// Unicode Alphabetic property.
inline bool is_alphabetic(char_t c) {
    if ((c | 0x20) >= U'a' && (c | 0x20) <= U'z') return true;
    return c > 0x7F && unicode::unicode_data::alphabetic::lookup(c);
}
// Unicode Lowercase property.
inline bool is_lowercase(char_t c) {
    if (c >= U'a' && c <= U'z') return true;
    return c > 0x7F && unicode::unicode_data::lowercase::lookup(c);
}
// Unicode Uppercase property.
inline bool is_uppercase(char_t c) {
    if (c >= U'A' && c <= U'Z') return true;
    return c > 0x7F && unicode::unicode_data::uppercase::lookup(c);
}
// Unicode White_Space property.
inline bool is_whitespace(char_t c) {
    if (c == U' ' || (c >= U'\t' && c <= U'\r')) return true;
    return c > 0x7F && unicode::unicode_data::white_space::lookup(c);
}
// General categories Nd, Nl and No.
inline bool is_numeric(char_t c) {
    if (c >= U'0' && c <= U'9') return true;
    return c > 0x7F && unicode::unicode_data::n::lookup(c);
}
inline bool is_alphanumeric(char_t c) { return is_alphabetic(c) || is_numeric(c); }
// General category Cc.
constexpr bool is_control(char_t c) { return unicode::unicode_data::cc::lookup(c); }

constexpr bool is_ascii(char_t c) { return c <= 0x7F; }
constexpr bool is_ascii_uppercase(char_t c) { return c >= U'A' && c <= U'Z'; }
constexpr bool is_ascii_lowercase(char_t c) { return c >= U'a' && c <= U'z'; }
constexpr bool is_ascii_alphabetic(char_t c) { return is_ascii_uppercase(c) || is_ascii_lowercase(c); }
constexpr bool is_ascii_digit(char_t c) { return c >= U'0' && c <= U'9'; }
constexpr bool is_ascii_alphanumeric(char_t c) { return is_ascii_alphabetic(c) || is_ascii_digit(c); }
constexpr bool is_ascii_hexdigit(char_t c) {
    return is_ascii_digit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}
constexpr bool is_ascii_punctuation(char_t c) {
    return (c >= U'!' && c <= U'/') || (c >= U':' && c <= U'@') || (c >= U'[' && c <= U'`') ||
           (c >= U'{' && c <= U'~');
}
constexpr bool is_ascii_graphic(char_t c) { return c >= U'!' && c <= U'~'; }
// Space, tab, line feed, form feed and carriage return (not U+000B).
constexpr bool is_ascii_whitespace(char_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\x0C' || c == U'\r';
}
constexpr bool is_ascii_control(char_t c) { return c < 0x20 || c == 0x7F; }
constexpr char_t to_ascii_uppercase(char_t c) { return is_ascii_lowercase(c) ? c - 0x20 : c; }
constexpr char_t to_ascii_lowercase(char_t c) { return is_ascii_uppercase(c) ? c + 0x20 : c; }
constexpr bool eq_ignore_ascii_case(char_t a, char_t b) { return to_ascii_lowercase(a) == to_ascii_lowercase(b); }

// The full lower-case mapping (one to three characters; U+0130 gives two).
inline ToLowercase to_lowercase(char_t c) {
    if (c < 0x80) return ToLowercase({to_ascii_lowercase(c), U'\0', U'\0'});
    return ToLowercase(unicode::unicode_data::conversions::to_lower(c));
}
// The full upper-case mapping (one to three characters; U+00DF gives "SS").
inline ToUppercase to_uppercase(char_t c) {
    if (c < 0x80) return ToUppercase({to_ascii_uppercase(c), U'\0', U'\0'});
    return ToUppercase(unicode::unicode_data::conversions::to_upper(c));
}

}  // namespace kelp::core::char_

namespace kelp {
using core::char_::to_lowercase;
using core::char_::to_uppercase;
}
