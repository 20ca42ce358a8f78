// The UTF-8 byte-level rules: the first-byte width table, validation, decoding of a character
// from valid text (forwards and backwards), and character boundaries.
#pragma once

#include "core/src/result/result.h"
#include "core/src/str/error.h"

namespace kelp::core::str::validations {

// Sequence length announced by a first byte; 0 for bytes that never start a character
// (continuation bytes, the overlong leads C0/C1, and F5 to FF).
inline constexpr u8 UTF8_CHAR_WIDTH[256] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x00
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x10
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x20
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x30
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x40
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x50
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x60
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x70
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xA0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xB0
    0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 0xC0
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 0xD0
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // 0xE0
    4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xF0
};

// Sequence length announced by the first byte b (0 when b cannot start a character).
constexpr usize utf8_char_width(u8 b) { return UTF8_CHAR_WIDTH[b]; }

// Whether b is a continuation byte (10xxxxxx).
constexpr bool utf8_is_cont_byte(u8 b) { return static_cast<i8>(b) < -64; }

// Ok when bytes[0..len) is UTF-8, else where and how it fails.
KELP_API Result<Unit, Utf8Error> run_utf8_validation(const u8* bytes, usize len);

namespace detail {
// The vector pre-passes that prove a prefix valid before the byte-wise loop takes over;
// `run_utf8_validation` uses the best one the processor runs, `Portable` is the loop alone.
enum class Kernel : u8 { Portable, Avx2, Avx512 };
bool kernel_supported(Kernel k);
// `run_utf8_validation` with the given kernel, which the processor must support.
Result<Unit, Utf8Error> run_utf8_validation_with(Kernel k, const u8* bytes, usize len);
// The byte-wise validation loop alone, from `index` (0, or the start of a character with only
// valid text before it).
Result<Unit, Utf8Error> run_utf8_validation_from(const u8* bytes, usize len, usize index);
}  // namespace detail

// Decodes the character starting at *p in valid UTF-8 and advances *p past it. The caller
// keeps *p < end.
constexpr char32_t next_code_point(const u8*& p) {
    u32 x = *p++;
    if (x < 0x80) return static_cast<char32_t>(x);
    u32 y = *p++ & 0x3F;
    if (x < 0xE0) return static_cast<char32_t>(((x & 0x1F) << 6) | y);
    u32 z = *p++ & 0x3F;
    if (x < 0xF0) return static_cast<char32_t>(((x & 0x1F) << 12) | (y << 6) | z);
    u32 w = *p++ & 0x3F;
    return static_cast<char32_t>(((x & 0x07) << 18) | (y << 12) | (z << 6) | w);
}

// Decodes the character ending just before *end in valid UTF-8 and moves *end back to its first
// byte. The caller keeps *end > the start of the text.
constexpr char32_t next_code_point_reverse(const u8*& end) {
    const u8* p = end - 1;
    while (utf8_is_cont_byte(*p)) --p;
    end = p;
    return next_code_point(p);
}

// Number of characters in valid UTF-8: the bytes that are not continuation bytes (0x80..0xBF).
// Defined on bytes, so any range may be counted. The library's one character counter (widths,
// precisions, `chars().count()`).
KELP_API usize count_chars(const u8* bytes, usize len);

// The result of `truncate_to_char_boundary`.
struct TruncatedPrefix {
    bool truncated;
    ::kelp::str prefix;
};

// (false, text) when max >= text.len(); otherwise (true, the longest prefix of at most max bytes
// that ends on a character boundary).
KELP_API TruncatedPrefix truncate_to_char_boundary(::kelp::str text, usize max);

}  // namespace kelp::core::str::validations
