// The parser: sign, dissection, then the first algorithm that can decide: exact arithmetic in the
// float type itself (Clinger's fast path), a 128-bit approximation with a proof of its rounding
// (Eisel-Lemire), or the exact digit buffer.
#include "core/src/num/dec2flt/dec2flt.h"

#include <bit>
#include <cstring>

#include "core/src/fmt/builders.h"
#include "core/src/num/dec2flt/convert.h"
#include "core/src/num/dec2flt/parse_impl.h"
#include "core/src/num/dec2flt/table.h"

namespace kelp::core::num::dec2flt {

namespace {

using Bytes = ::std::span<const u8>;
using parse::ParseResult;
using parse::Sign;

// The significant digits: a run from the integral part then a run from the fractional part
// (either may be empty), leading and trailing zeros removed. The value is digits * 10^exp.
struct Significand {
    Bytes a, b;
    i64 exp;
    usize size() const { return a.size() + b.size(); }
    u8 at(usize i) const { return i < a.size() ? a[i] : b[i - a.size()]; }
};

inline usize leading_zeros(Bytes s) {
    usize i = 0;
    while (i < s.size() && s[i] == '0') ++i;
    return i;
}
inline usize trailing_zeros(Bytes s) {
    usize i = s.size();
    while (i > 0 && s[i - 1] == '0') --i;
    return s.size() - i;
}

inline Significand significand(const parse::Decimal& d) {
    Bytes a = d.integral.subspan(leading_zeros(d.integral));
    Bytes b = d.fractional;
    if (a.empty()) b = b.subspan(leading_zeros(b));
    i64 exp = d.exp - static_cast<i64>(d.fractional.size());
    usize t = trailing_zeros(b);
    b = b.first(b.size() - t);
    exp += static_cast<i64>(t);
    if (b.empty()) {
        t = trailing_zeros(a);
        a = a.first(a.size() - t);
        exp += static_cast<i64>(t);
    }
    return Significand{a, b, exp};
}

template <class T>
using Bits = typename rawfp::RawFloat<T>::Bits;

template <class T>
constexpr Bits<T> INF_BITS = static_cast<Bits<T>>(detail::Format<T>::MAX_EXP + detail::Format<T>::BIAS + 1)
                             << detail::Format<T>::MANT;

// w * 10^q exactly rounded in T itself: w and the power of ten are exact, so the one operation
// rounds once. q may exceed the largest exact power when w * 10^(q - MAX) is still exact.
template <class T>
bool fast_path(u64 w, i64 q, T* out) {
    using F = detail::Format<T>;
    if (w > F::MAX_FAST_MANT || q < -F::MAX_FAST_EXP) return false;
    if (q < 0) {
        *out = static_cast<T>(w) / rawfp::RawFloat<T>::SHORT_POW10[-q];
        return true;
    }
    if (q > F::MAX_FAST_EXP) {
        for (; q > F::MAX_FAST_EXP; --q) {
            if (w > F::MAX_FAST_MANT / 10) return false;
            w *= 10;
        }
    }
    *out = static_cast<T>(w) * rawfp::RawFloat<T>::SHORT_POW10[q];
    return true;
}

// The bits of the float nearest to w * 10^q (w non-zero), from the top 128 bits of w times a
// 128-bit power of five. The product is exact, or within 2 (table rounded down) or 1 (rounded up)
// units of its last bit; false when that window holds the halfway point between two results,
// which leaves the decision (exact ties included) to the digit buffer.
template <class T>
[[gnu::always_inline]] inline bool eisel_lemire(u64 w, i64 q, Bits<T>* out) {
    using F = detail::Format<T>;
    if (q < detail::POW5_MIN_Q) {
        *out = 0;
        return true;
    }
    if (q > detail::POW5_MAX_Q) {
        *out = INF_BITS<T>;
        return true;
    }
    const u64* t = detail::POW5_128[q - detail::POW5_MIN_Q];
    int lz = ::std::countl_zero(w);
    u64 wn = w << lz;
    // z = floor(w * T / 2^64); first without the low half of T, which adds less than one unit of
    // z's high word.
    u128 z = static_cast<u128>(wn) * t[0];
    u64 z_low = 0;
    bool complete = false;
    i32 e10_2 = static_cast<i32>((q * 217706) >> 16);  // q + floor(q log2 5) = floor(q log2 10)
    for (;;) {
        int top = 126 + static_cast<int>(z >> 127);  // the leading bit of z
        // value ~ z * 2^(floor(q log2 10) - lz - 63)
        i32 exp2 = static_cast<i32>(top) + e10_2 - lz - 63;
        int dropped = top - static_cast<int>(F::MANT);
        if (exp2 < F::MIN_NORMAL_EXP) dropped += F::MIN_NORMAL_EXP - exp2;
        if (dropped >= 128) return false;  // at the bottom of the subnormals: left to the digit buffer
        // dropped >= 74: the kept bits and the halfway point lie in the high word.
        int sh = dropped - 64;
        u64 hi = static_cast<u64>(z >> 64);
        u64 kept = hi >> sh;
        u64 rest_hi = hi & ((u64{1} << sh) - 1);
        u64 half_hi = u64{1} << (sh - 1);
        bool up;
        if (!complete) {
            // The missing low half moves z by less than one unit of the high word.
            if (rest_hi + 1 < half_hi) {
                up = false;
            } else if (rest_hi > half_hi) {
                up = true;
            } else {
                u128 low = static_cast<u128>(wn) * t[1];
                z += low >> 64;
                z_low = static_cast<u64>(low);
                complete = true;
                continue;
            }
        } else {
            u64 rest_lo = static_cast<u64>(z);
            if (q >= 0 && q <= 55) {
                // The power is exact, and so is the product: its lowest word decides ties.
                if (rest_hi != half_hi) up = rest_hi > half_hi;
                else if (rest_lo != 0 || z_low != 0) up = true;
                else up = (kept & 1) != 0;
            } else if (q > 55) {
                // True value in [z, z + 2): exactly halfway is impossible (its odd part holds 5^q).
                if (rest_hi >= half_hi) up = true;
                else if (rest_hi + 1 < half_hi || rest_lo <= ~u64{1}) up = false;
                else return false;
            } else {
                // True value in (z - 1, z + 1).
                if (rest_hi == half_hi && rest_lo == 0) return false;
                up = rest_hi >= half_hi;
            }
        }
        u64 m = kept + (up ? 1 : 0);
        if (exp2 < F::MIN_NORMAL_EXP) {
            // Subnormal: a carry into bit MANT makes it the smallest normal, as the bits read.
            *out = static_cast<Bits<T>>(m);
            return true;
        }
        if (m >> (F::MANT + 1)) {
            m >>= 1;
            ++exp2;
        }
        if (exp2 > F::MAX_EXP) {
            *out = INF_BITS<T>;
            return true;
        }
        *out = static_cast<Bits<T>>((static_cast<Bits<T>>(exp2 + F::BIAS) << F::MANT) |
                                    (static_cast<Bits<T>>(m) & ((Bits<T>{1} << F::MANT) - 1)));
        return true;
    }
}

// The exact conversion through the digit buffer: kept out of the fast paths' stack frame.
template <class T>
KELP_NOINLINE Bits<T> exact(const parse::Decimal& d, i64 dp) {
    Significand s = significand(d);
    detail::DigitBuffer buf;
    usize n = s.size();
    usize keep = n < detail::DigitBuffer::MAX_DIGITS ? n : detail::DigitBuffer::MAX_DIGITS;
    for (usize i = 0; i < keep; ++i) buf.digits[i] = static_cast<u8>(s.at(i) - '0');
    buf.num_digits = keep;
    buf.decimal_point = static_cast<i32>(dp);
    buf.truncated = n > keep;
    return detail::digit_buffer_to_bits<T>(buf);
}

// The bits of the magnitude of a valid decimal whose leading digits were collected.
template <class T>
Bits<T> convert(const parse::Decimal& d, const parse::detail::Leading& lead) {
    using F = detail::Format<T>;
    if (lead.count == 0) return 0;
    // 0.digits * 10^dp: decided by magnitude alone far outside the range.
    i64 e = d.exp - static_cast<i64>(d.fractional.size());
    i64 dp = static_cast<i64>(lead.count) + e;
    if (dp > F::MAX_DP) return INF_BITS<T>;
    if (dp < F::MIN_DP) return 0;

    // The value is w * 10^q, exactly unless a non-zero digit was dropped after the 19th.
    u64 w = lead.w;
    i64 q = e + static_cast<i64>(lead.count - (lead.count < parse::detail::Leading::KEPT ? lead.count
                                                                                           : parse::detail::Leading::KEPT));
    bool truncated = lead.dropped_nonzero;
    if (!truncated) {
        T v;
        if (fast_path<T>(w, q, &v)) return rawfp::RawFloat<T>::to_bits(v);
    }
    Bits<T> bits;
    if (eisel_lemire<T>(w, q, &bits)) {
        // With digits dropped the value lies in [w, w + 1) * 10^q: decided when both ends agree.
        Bits<T> upper;
        if (!truncated || (eisel_lemire<T>(w + 1, q, &upper) && upper == bits)) return bits;
    }
    return exact<T>(d, dp);
}

bool equals_ignoring_case(Bytes s, const char* word) {
    usize n = ::std::strlen(word);
    if (s.size() != n) return false;
    for (usize i = 0; i < n; ++i)
        if ((s[i] | 0x20) != static_cast<u8>(word[i])) return false;
    return true;
}

// Whether the digits before the exponent are all zeros (the text is known to be valid).
bool zero_significand(Bytes s) {
    for (u8 c : s) {
        if (c == 'e' || c == 'E') break;
        if (c != '0' && c != '.') return false;
    }
    return true;
}

constexpr u8 EMPTY = static_cast<u8>(FloatErrorKind::Empty) + 1;
constexpr u8 INVALID = static_cast<u8>(FloatErrorKind::Invalid) + 1;

template <class T>
detail::Parsed dec2flt(Bytes text) {
    if (text.empty()) return detail::Parsed{0, EMPTY};
    auto [sign, rest] = parse::detail::extract_sign(text);
    parse::detail::Leading lead;
    ParseResult r = parse::detail::parse_decimal<true>(rest, &lead);
    Bits<T> bits = 0;
    switch (r.tag) {
        case ParseResult::Tag::Valid: bits = convert<T>(r.decimal, lead); break;
        case ParseResult::Tag::ShortcutToInf: bits = zero_significand(rest) ? 0 : INF_BITS<T>; break;
        case ParseResult::Tag::ShortcutToZero: bits = 0; break;
        case ParseResult::Tag::Invalid:
            if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity")) {
                bits = INF_BITS<T>;
            } else if (equals_ignoring_case(rest, "nan")) {
                bits = INF_BITS<T> | (Bits<T>{1} << (detail::Format<T>::MANT - 1));
            } else {
                return detail::Parsed{0, INVALID};
            }
            break;
    }
    // The sign goes on last, so "-0" is negative zero.
    if (sign == Sign::Negative) bits |= Bits<T>{1} << (sizeof(Bits<T>) * 8 - 1);
    return detail::Parsed{bits, 0};
}

}  // namespace

::kelp::str ParseFloatError::description() const {
    return kind_ == FloatErrorKind::Empty ? ::kelp::str("cannot parse float from empty string")
                                          : ::kelp::str("invalid float literal");
}

u64 bound_intermediate_digits(const parse::Decimal& decimal, i64 e) {
    u64 f_len = static_cast<u64>(decimal.integral.size()) + static_cast<u64>(decimal.fractional.size());
    if (e >= 0) return f_len + static_cast<u64>(e);
    // Dividing by 10^|e| leaves that many digits of precision to keep, plus 17 for the float.
    return f_len + static_cast<u64>(-e) + 17;
}

detail::Parsed detail::parse_bits_f64(Bytes text) { return dec2flt<f64>(text); }
detail::Parsed detail::parse_bits_f32(Bytes text) { return dec2flt<f32>(text); }

}  // namespace kelp::core::num::dec2flt

namespace kelp::core::fmt {
Result Debug<core::num::FloatErrorKind>::fmt(core::num::FloatErrorKind kind, Formatter& f) {
    return f.write_str(kind == core::num::FloatErrorKind::Empty ? ::kelp::str("Empty") : ::kelp::str("Invalid"));
}
Result Display<core::num::ParseFloatError>::fmt(const core::num::ParseFloatError& e, Formatter& f) {
    return f.pad(e.description());
}
Result Debug<core::num::ParseFloatError>::fmt(const core::num::ParseFloatError& e, Formatter& f) {
    return f.debug_struct("ParseFloatError").field("kind", e.kind()).finish();
}
}  // namespace kelp::core::fmt
