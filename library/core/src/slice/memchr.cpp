#include "core/src/slice/memchr.h"

#include <cstring>

namespace kelp::core::slice::memchr {

namespace {

constexpr u64 LO = 0x0101010101010101ull;
constexpr u64 HI = 0x8080808080808080ull;
constexpr usize WORD = sizeof(u64);

// Whether some byte of w is zero: only a zero byte borrows into its own high bit without having
// that bit set already.
constexpr bool contains_zero_byte(u64 w) { return ((w - LO) & ~w & HI) != 0; }

// The caller keeps p 8-byte aligned; memcpy keeps the load free of aliasing rules.
inline u64 load(const u8* p) {
    u64 w;
    ::std::memcpy(&w, p, WORD);
    return w;
}

// Bytes before the first 8-byte-aligned address, at most len.
inline usize unaligned_prefix(const u8* p, usize len) {
    usize mis = reinterpret_cast<uintptr_t>(p) & (WORD - 1);
    usize prefix = mis == 0 ? 0 : WORD - mis;
    return prefix < len ? prefix : len;
}

}  // namespace

Option<usize> memchr_general_case(u8 x, ::std::span<const u8> text) {
    const u8* p = text.data();
    usize len = text.size();
    usize offset = unaligned_prefix(p, len);
    for (usize i = 0; i < offset; ++i)
        if (p[i] == x) return i;

    u64 repeated = x * LO;
    // offset <= len - 16 written so that it cannot wrap for short inputs.
    while (offset + 2 * WORD <= len) {
        u64 u = load(p + offset) ^ repeated;
        u64 v = load(p + offset + WORD) ^ repeated;
        if (contains_zero_byte(u) || contains_zero_byte(v)) break;
        offset += 2 * WORD;
    }
    for (usize i = offset; i < len; ++i)
        if (p[i] == x) return i;
    return None;
}

Option<usize> memrchr(u8 x, ::std::span<const u8> text) {
    const u8* p = text.data();
    usize len = text.size();
    usize prefix = unaligned_prefix(p, len);
    usize aligned_end = len - (len - prefix) % (2 * WORD);

    for (usize i = len; i-- > aligned_end;)
        if (p[i] == x) return i;

    u64 repeated = x * LO;
    usize offset = aligned_end;
    while (offset > prefix) {
        u64 u = load(p + offset - 2 * WORD) ^ repeated;
        u64 v = load(p + offset - WORD) ^ repeated;
        if (contains_zero_byte(u) || contains_zero_byte(v)) break;
        offset -= 2 * WORD;
    }
    for (usize i = offset; i-- > 0;)
        if (p[i] == x) return i;
    return None;
}

}  // namespace kelp::core::slice::memchr
