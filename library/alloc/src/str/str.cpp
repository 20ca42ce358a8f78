#include "alloc/src/str/str.h"

#include <cstring>

#include "core/src/char/encode.h"
#include "core/src/str/validations.h"
#include "core/src/unicode/unicode_data.h"

namespace kelp::alloc::str {

namespace {

namespace ud = core::unicode::unicode_data;

using core::str::validations::next_code_point;
using core::str::validations::next_code_point_reverse;

// Whether the first character that is not case-ignorable, reading [begin, end) in the given
// direction, is cased.
bool case_ignorable_then_cased_forward(const u8* p, const u8* end) {
    while (p < end) {
        char_t c = next_code_point(p);
        if (!ud::case_ignorable::lookup(c)) return ud::cased::lookup(c);
    }
    return false;
}

bool case_ignorable_then_cased_backward(const u8* begin, const u8* end) {
    while (end > begin) {
        char_t c = next_code_point_reverse(end);
        if (!ud::case_ignorable::lookup(c)) return ud::cased::lookup(c);
    }
    return false;
}

// Case mapping writes through a raw cursor into the String's spare capacity, kept in registers:
// at most 12 bytes per character and 8 per ASCII word, so one capacity check per step replaces
// one per byte, and the length is stored once at the end.
struct Cursor {
    u8* p;
    u8* end;
};

// Makes room for n more bytes after p; the bytes before p become the String's length first. The
// cursor comes back by value so that the caller's copy never has its address taken.
[[gnu::noinline]] Cursor grow(String& out, u8* p, usize n) {
    Vec<u8>& v = out.as_mut_vec();
    v.set_len(static_cast<usize>(p - v.as_mut_ptr()));
    v.reserve(n);
    return {v.as_mut_ptr() + v.len(), v.as_mut_ptr() + v.capacity()};
}

inline void ensure(String& out, Cursor& c, usize n) {
    if (static_cast<usize>(c.end - c.p) < n) [[unlikely]]
        c = grow(out, c.p, n);
}

// Writes the mapping of the character encoded in [at, next); most characters map to themselves,
// and their bytes are copied instead of encoded again.
inline void put_mapping(Cursor& c, const ud::conversions::CaseMapping& m, char_t ch, const u8* at, const u8* next) {
    if (m[0] == ch && m[1] == U'\0') {
        usize n = static_cast<usize>(next - at);
        c.p[0] = at[0];
        c.p[1] = at[1];
        if (n > 2) {
            c.p[2] = at[2];
            if (n > 3) c.p[3] = at[3];
        }
        c.p += n;
        return;
    }
    c.p += core::char_::encode_utf8_raw(m[0], c.p);
    if (m[1] != U'\0') [[unlikely]] {
        c.p += core::char_::encode_utf8_raw(m[1], c.p);
        if (m[2] != U'\0') c.p += core::char_::encode_utf8_raw(m[2], c.p);
    }
}

constexpr u64 ONES = 0x0101010101010101ull;
constexpr u64 HIGH_BITS = 0x8080808080808080ull;

// Bit 5 of every byte of an all-ASCII word that lies in [lo, hi]: adding (0x80 - lo) sets the top
// bit from lo on, adding (0x7F - hi) from hi + 1 on; no byte carries into the next.
inline u64 ascii_case_bits(u64 w, u8 lo, u8 hi) {
    u64 from_lo = w + ONES * static_cast<u8>(0x80 - lo);
    u64 past_hi = w + ONES * static_cast<u8>(0x7F - hi);
    return ((from_lo ^ past_hi) & HIGH_BITS) >> 2;
}

template <bool LOWER>
String map_case(::kelp::str s) {
    String out = String::with_capacity(s.len());
    Cursor c{out.as_mut_vec().as_mut_ptr(), out.as_mut_vec().as_mut_ptr() + out.capacity()};
    const u8* begin = s.as_ptr();
    const u8* end = begin + s.len();
    const u8* p = begin;
    while (p < end) {
        if (*p < 0x80) {
            // ASCII a word at a time while whole words are ASCII, then one byte.
            while (end - p >= 8) {
                u64 w;
                ::std::memcpy(&w, p, 8);
                if (w & HIGH_BITS) break;
                w = LOWER ? (w | ascii_case_bits(w, 'A', 'Z')) : (w & ~ascii_case_bits(w, 'a', 'z'));
                ensure(out, c, 8);
                ::std::memcpy(c.p, &w, 8);
                c.p += 8;
                p += 8;
            }
            if (p == end || *p >= 0x80) continue;
            u8 b = *p++;
            ensure(out, c, 1);
            if (LOWER)
                *c.p++ = static_cast<u8>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
            else
                *c.p++ = static_cast<u8>(b >= 'a' && b <= 'z' ? b - 0x20 : b);
            continue;
        }
        const u8* at = p;
        char_t ch = next_code_point(p);
        ensure(out, c, 12);
        if constexpr (LOWER) {
            if (ch == U'\u03A3') {
                // Word-final when a cased letter precedes (past case-ignorables) and none follows.
                bool final = case_ignorable_then_cased_backward(begin, at) && !case_ignorable_then_cased_forward(p, end);
                put_mapping(c, {final ? U'\u03C2' : U'\u03C3', U'\0', U'\0'}, ch, at, p);
                continue;
            }
            put_mapping(c, ud::conversions::to_lower(ch), ch, at, p);
        } else {
            put_mapping(c, ud::conversions::to_upper(ch), ch, at, p);
        }
    }
    out.as_mut_vec().set_len(static_cast<usize>(c.p - out.as_mut_vec().as_mut_ptr()));
    return out;
}

}  // namespace

String to_lowercase(::kelp::str s) { return map_case<true>(s); }

String to_uppercase(::kelp::str s) { return map_case<false>(s); }

String replace(::kelp::str s, ::kelp::str from, ::kelp::str to) {
    return detail::replace_matches(core::str::pattern::StrSearcher(s, from), to, ~usize{0});
}

String replacen(::kelp::str s, ::kelp::str from, ::kelp::str to, usize count) {
    return detail::replace_matches(core::str::pattern::StrSearcher(s, from), to, count);
}

}  // namespace kelp::alloc::str
