// The lookup procedures behind the generated property, case and printability tables. Internal to
// the unicode module: the tables are in unicode_data.cpp and printable.cpp.
#pragma once

#include <array>
#include <cstring>

#include "core/src/option/option.h"
#include "core/src/primitive.h"

namespace kelp::core::unicode::unicode_data::detail {

constexpr u32 decode_prefix_sum(u32 header) { return header & ((1u << 21) - 1); }
constexpr usize decode_length(u32 header) { return header >> 21; }

// Membership in a skip-search set: find the run of x by its end code point, then walk the run's
// alternating outside/inside range lengths; the parity of the final offset index is the answer.
template <usize H, usize O>
inline bool skip_search(u32 x, const u32 (&runs)[H], const u8 (&offsets)[O]) {
    // Runs are keyed by their 21-bit end code point; x equal to a run's end belongs to the next
    // run, so x's run is the number of runs ending at or below x. Counting over the (at most 52)
    // headers gives the same index as a binary search without its chain of dependent loads, and
    // the compiler turns it into a few vector compares.
    u32 count = 0;  // 32-bit so that the vector compares need no widening
    for (usize i = 0; i < H; ++i) count += decode_prefix_sum(runs[i]) <= x ? 1 : 0;
    usize last = count;
    usize offset_idx = decode_length(runs[last]);
    usize end = last + 1 < H ? decode_length(runs[last + 1]) : O;
    u32 prev = last > 0 ? decode_prefix_sum(runs[last - 1]) : 0;
    u32 total = x - prev;
    u32 sum = 0;
    usize n = end - offset_idx - 1;
    // Long runs (hundreds of offsets in the alphabetic table) are skipped eight offsets at a time
    // while all eight partial sums stay within `total`; the byte-wise walk finishes the run.
    while (n >= 8) {
        u64 w;
        ::std::memcpy(&w, offsets + offset_idx, 8);
        u64 pairs = (w & 0x00FF00FF00FF00FFull) + ((w >> 8) & 0x00FF00FF00FF00FFull);
        u32 block = static_cast<u32>((pairs * 0x0001000100010001ull) >> 48);
        if (sum + block > total) break;
        sum += block;
        offset_idx += 8;
        n -= 8;
    }
    for (; n > 0; --n) {
        sum += offsets[offset_idx];
        if (sum > total) break;
        ++offset_idx;
    }
    return (offset_idx & 1) == 1;
}

// Membership in a bitset set: block → chunk → word index → word (canonical, or derived from one by
// an inversion and a shift or rotation) → bit.
template <usize M, usize C, usize W, usize P>
constexpr bool bitset_search(u32 x, const u8 (&chunks_map)[M], const u8 (&index_chunks)[C][16],
                             const u64 (&canonical)[W], const u8 (&mapping)[P][2]) {
    u32 group = x / 64;
    usize block = group / 16;
    if (block >= M) return false;
    usize idx = index_chunks[chunks_map[block]][group % 16];
    u64 word;
    if (idx < W) {
        word = canonical[idx];
    } else {
        const u8* m = mapping[idx - W];
        word = canonical[m[0]];
        u8 op = m[1];
        if (op & (1 << 6)) word = ~word;
        u32 amount = op & 63;
        if (op & (1 << 7))
            word >>= amount;
        else if (amount != 0)
            word = (word << amount) | (word >> (64 - amount));
    }
    return (word >> (x % 64)) & 1;
}

// Exact membership below U+10000: one index byte per 64 code points names a unique 64-bit word.
template <usize W>
inline bool bmp_search(u32 x, const u8 (&index)[0x10000 / 64], const u64 (&words)[W]) {
    return (words[index[x >> 6]] >> (x & 63)) & 1;
}

struct CaseEntry {
    char32_t key;
    char32_t value[3];
};

// Binary search by key; a miss maps the character to itself.
template <usize N>
constexpr ::std::array<char_t, 3> case_search(char_t c, const CaseEntry (&table)[N]) {
    usize base = 0, width = N;
    while (width > 1) {
        usize half = width / 2;
        base = table[base + half].key <= c ? base + half : base;
        width -= half;
    }
    if (table[base].key == c) return {table[base].value[0], table[base].value[1], table[base].value[2]};
    return {c, U'\0', U'\0'};
}

// Delta index of the characters whose mapping has more than one character.
inline constexpr u8 CASE_MULTI = 0xFF;

// The case mapping through the delta tables: a character below the tables' end adds the delta its
// two-level index names, except the few multi-character mappings, which come from the binary
// search; everything above maps to itself. Same answers as `case_search` on the table.
template <usize S, usize B, usize D, usize N>
inline ::std::array<char_t, 3> delta_map(char_t c, const u8 (&stage1)[S], const u8 (&blocks)[B][64],
                                         const i32 (&deltas)[D], const CaseEntry (&table)[N]) {
    u32 x = static_cast<u32>(c);
    if (x >= S * 64) return {c, U'\0', U'\0'};
    u8 k = blocks[stage1[x >> 6]][x & 63];
    if (k == CASE_MULTI) [[unlikely]]
        return case_search(c, table);
    return {static_cast<char_t>(x + static_cast<u32>(deltas[k])), U'\0', U'\0'};
}

}  // namespace kelp::core::unicode::unicode_data::detail

namespace kelp::core::unicode::printable::detail {

// One plane's check on the low 16 bits: the singleton lists first, then the alternating
// printable/non-printable lengths of the normal table.
template <usize U, usize L, usize N>
bool check(u16 x, const u8 (&singleton_uppers)[U], const u8 (&singleton_lowers)[L], const u8 (&normal)[N]) {
    u8 hi = static_cast<u8>(x >> 8);
    u8 lo = static_cast<u8>(x & 0xFF);
    usize lower_start = 0;
    for (usize i = 0; i < U; i += 2) {
        u8 upper = singleton_uppers[i];
        usize lower_end = lower_start + singleton_uppers[i + 1];
        if (upper == hi) {
            for (usize k = lower_start; k < lower_end; ++k) {
                if (singleton_lowers[k] == lo) return false;
            }
        } else if (upper > hi) {
            break;
        }
        lower_start = lower_end;
    }
    i32 rest = x;
    bool printable = true;
    usize i = 0;
    while (i < N) {
        i32 len = normal[i++];
        if (len & 0x80) {
            // The generated tables never cut a two-byte length short; an ill-formed table panics.
            Option<u8> next = i < N ? Option<u8>(normal[i++]) : Option<u8>(None);
            len = ((len & 0x7F) << 8) | next.unwrap();
        }
        rest -= len;
        if (rest < 0) break;
        printable = !printable;
    }
    return printable;
}

}  // namespace kelp::core::unicode::printable::detail
