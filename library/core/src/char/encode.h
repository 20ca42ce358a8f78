// Encoded lengths of a character and its UTF-8 / UTF-16 encodings into caller buffers.
#pragma once

#include <span>

#include "core/src/panic/location.h"

namespace kelp::core::char_ {

// Bytes of the UTF-8 encoding of c: 1 below U+0080, 2 below U+0800, 3 below U+10000, else 4.
constexpr usize len_utf8(char32_t c) {
    u32 v = static_cast<u32>(c);
    return v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
}
// 16-bit units of the UTF-16 encoding of c: 1, or 2 above U+FFFF.
constexpr usize len_utf16(char32_t c) { return static_cast<u32>(c) < 0x10000 ? 1 : 2; }

// Writes the UTF-8 encoding of the scalar value c to buf (room for len_utf8(c) bytes) and returns
// the byte count.
constexpr usize encode_utf8_raw(char32_t c, u8* buf) {
    u32 v = static_cast<u32>(c);
    if (v < 0x80) {
        buf[0] = static_cast<u8>(v);
        return 1;
    }
    if (v < 0x800) {
        buf[0] = static_cast<u8>(0xC0 | (v >> 6));
        buf[1] = static_cast<u8>(0x80 | (v & 0x3F));
        return 2;
    }
    if (v < 0x10000) {
        buf[0] = static_cast<u8>(0xE0 | (v >> 12));
        buf[1] = static_cast<u8>(0x80 | ((v >> 6) & 0x3F));
        buf[2] = static_cast<u8>(0x80 | (v & 0x3F));
        return 3;
    }
    buf[0] = static_cast<u8>(0xF0 | (v >> 18));
    buf[1] = static_cast<u8>(0x80 | ((v >> 12) & 0x3F));
    buf[2] = static_cast<u8>(0x80 | ((v >> 6) & 0x3F));
    buf[3] = static_cast<u8>(0x80 | (v & 0x3F));
    return 4;
}

namespace detail {
[[noreturn]] KELP_API void encode_buffer_too_small(bool utf16, usize need, char32_t c, usize have, Location loc);
}

// Encodes c as UTF-8 at the start of dst and returns that text. Panics with "encode_utf8: need {}
// bytes to encode U+{:X}, but the buffer has {}" when dst is too short.
inline ::kelp::str encode_utf8(char32_t c, ::std::span<u8> dst, Location loc = Location::caller()) {
    usize need = len_utf8(c);
    if (KELP_UNLIKELY(dst.size() < need)) detail::encode_buffer_too_small(false, need, c, dst.size(), loc);
    return ::kelp::str::from_utf8_unchecked(dst.data(), encode_utf8_raw(c, dst.data()));
}

// Encodes c as UTF-16 at the start of dst and returns those units. Panics with "encode_utf16:
// need {} units to encode U+{:X}, but the buffer has {}" when dst is too short.
// Out of line: slicing a span<u16> costs every includer the ranges machinery of its iterator.
KELP_API ::std::span<u16> encode_utf16(char32_t c, ::std::span<u16> dst, Location loc = Location::caller());

}  // namespace kelp::core::char_
