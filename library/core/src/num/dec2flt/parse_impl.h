// The implementation of `extract_sign` and `parse_decimal`, inline for the parser's own use, which
// also collects the leading significant digits while it checks them (one pass over the text).
#pragma once

#include <cstring>

#include "core/src/num/dec2flt/parse.h"
#include "core/src/num/parse.h"

namespace kelp::core::num::dec2flt::parse::detail {

using Bytes = ::std::span<const u8>;
using core::num::detail::eight_digits;

inline bool is_digit(u8 c) { return static_cast<u8>(c - '0') < 10; }

// Whether all eight bytes are ASCII digits: a byte below '0' borrows into its top bit, a byte
// above '9' carries into it after adding 0x46.
inline bool eight_are_digits(u64 v) {
    return (((v + 0x4646464646464646ull) | (v - 0x3030303030303030ull)) & 0x8080808080808080ull) == 0;
}

inline u64 load8(const u8* p) {
    u64 v;
    ::std::memcpy(&v, p, 8);
    return v;
}

// The significant digits seen so far (from the first non-zero one): the first 19 as an integer,
// how many there are, and whether a non-zero one came after the 19th.
struct Leading {
    static constexpr u64 KEPT = 19;
    u64 w = 0;
    u64 count = 0;
    bool dropped_nonzero = false;
};

// The length of the run of ASCII digits at the start of s; with a `Leading`, also collects them.
template <bool COLLECT>
[[gnu::always_inline]] inline usize digit_run(Bytes s, Leading* lead) {
    usize i = 0, n = s.size();
    if constexpr (COLLECT) {
        if (lead->count == 0)
            while (i < n && s[i] == '0') ++i;
        u32 chunk;
        while (n - i >= 8 && lead->count + 8 <= Leading::KEPT && eight_digits(s.data() + i, &chunk)) {
            lead->w = lead->w * 100000000u + chunk;
            lead->count += 8;
            i += 8;
        }
        for (;;) {
            if (lead->count >= Leading::KEPT) {
                // Past the kept digits only whether any is non-zero matters.
                bool nonzero = false;
                usize start = i;
                while (n - i >= 8) {
                    u64 v = load8(s.data() + i);
                    if (!eight_are_digits(v)) break;
                    nonzero |= v != 0x3030303030303030ull;
                    i += 8;
                }
                for (; i < n && is_digit(s[i]); ++i) nonzero |= s[i] != '0';
                lead->count += i - start;
                lead->dropped_nonzero |= nonzero;
                return i;
            }
            if (i >= n || !is_digit(s[i])) return i;
            lead->w = lead->w * 10 + (s[i] - '0');
            ++lead->count;
            ++i;
        }
    } else {
        while (n - i >= 8 && eight_are_digits(load8(s.data() + i))) i += 8;
        while (i < n && is_digit(s[i])) ++i;
        return i;
    }
}

inline ParseResult valid(Bytes integral, Bytes fractional, i64 exp) {
    return ParseResult{ParseResult::Tag::Valid, Decimal{integral, fractional, exp}};
}

// The exponent after 'e' or 'E'.
[[gnu::always_inline]] inline ParseResult parse_exp(Bytes integral, Bytes fractional, Bytes rest) {
    if (rest.empty()) return ParseResult{};
    bool negative = false;
    if (rest[0] == '-' || rest[0] == '+') {
        negative = rest[0] == '-';
        rest = rest.subspan(1);
        if (rest.empty()) return ParseResult{};
    }
    // One pass: every byte must be a digit (trailing garbage is rejected whatever the length),
    // leading zeros do not count, 18 digits or more take the shortcut.
    usize n = rest.size(), i = 0;
    while (i < n && rest[i] == '0') ++i;
    usize first = i;
    i64 value = 0;
    for (; i < n; ++i) {
        u8 d = static_cast<u8>(rest[i] - '0');
        if (d >= 10) return ParseResult{};
        if (i - first < 18) value = value * 10 + d;
    }
    if (n - first >= 18)
        return ParseResult{negative ? ParseResult::Tag::ShortcutToZero : ParseResult::Tag::ShortcutToInf, {}};
    return valid(integral, fractional, negative ? -value : value);
}

inline ::std::pair<Sign, Bytes> extract_sign(Bytes s) {
    if (s.empty()) return {Sign::Positive, s};
    if (s[0] == '+') return {Sign::Positive, s.subspan(1)};
    if (s[0] == '-') return {Sign::Negative, s.subspan(1)};
    return {Sign::Positive, s};
}

// `parse_decimal`; with a `Leading`, also collects the significant digits of a valid decimal.
template <bool COLLECT>
[[gnu::always_inline]] inline ParseResult parse_decimal(Bytes s, Leading* lead) {
    if (s.empty()) return ParseResult{};
    usize n = digit_run<COLLECT>(s, lead);
    Bytes integral = s.first(n);
    Bytes rest = s.subspan(n);
    if (rest.empty()) return valid(integral, {}, 0);
    if (rest[0] == '.') {
        rest = rest.subspan(1);
        usize m = digit_run<COLLECT>(rest, lead);
        Bytes fractional = rest.first(m);
        rest = rest.subspan(m);
        if (integral.empty() && fractional.empty()) return ParseResult{};
        if (rest.empty()) return valid(integral, fractional, 0);
        if (rest[0] == 'e' || rest[0] == 'E') return parse_exp(integral, fractional, rest.subspan(1));
        return ParseResult{};
    }
    if (rest[0] == 'e' || rest[0] == 'E') {
        if (integral.empty()) return ParseResult{};
        return parse_exp(integral, {}, rest.subspan(1));
    }
    return ParseResult{};
}

}  // namespace kelp::core::num::dec2flt::parse::detail
