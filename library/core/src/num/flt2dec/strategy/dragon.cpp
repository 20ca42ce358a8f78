#include "core/src/num/flt2dec/strategy/dragon.h"

#include <bit>
#include <cstring>

#include "core/src/num/flt2dec/estimator.h"
#include "core/src/num/flt2dec/strategy/dragon_tables.h"
#include "core/src/panicking/panicking.h"

namespace kelp::core::num::flt2dec::strategy::dragon {

using bignum::Big32x40;
using namespace detail;

Big32x40& mul_pow10(Big32x40& x, usize n) {
    if (n & 7) x.mul_small(POW10[n & 7]);
    if (n & 8) x.mul_small(POW10[8]);
    if (n & 16) x.mul_digits(POW10TO16);
    if (n & 32) x.mul_digits(POW10TO32);
    if (n & 64) x.mul_digits(POW10TO64);
    if (n & 128) x.mul_digits(POW10TO128);
    if (n & 256) x.mul_digits(POW10TO256);
    return x;
}

namespace {

void trim(Big32x40& x) {
    while (x.len > 0 && x.digit[x.len - 1] == 0) --x.len;
}

// Whether mant + floor(scale / (2 * 10^n)) >= scale: the value rounded at the n-th digit reaches
// the next power of ten. Decided by multiplying instead of dividing (n may be about a thousand):
// with t = scale - mant >= 1, floor(scale / (2 * 10^n)) >= t exactly when 2 * 10^n * t <= scale.
bool reaches_next_power(const Big32x40& mant, const Big32x40& scale, usize n) {
    if (mant >= scale) return true;
    Big32x40 t = scale;
    t.sub(mant);
    usize tbits = t.bit_length(), sbits = scale.bit_length();
    // 10^n has at least floor(3.32 n) + 1 bits, so the product has at least that plus tbits: above
    // scale when that exceeds its bits. Otherwise n is below 400 and the product fits.
    if (n * 332 / 100 + 1 + tbits > sbits) return false;
    mul_pow10(t, n);
    t.mul_pow2(1);
    return t <= scale;
}

// One digit of mant / scale with mant < 10 * scale: returns q = floor(mant / scale) and leaves
// mant = 10 * (mant - q * scale), in one pass over the digits. scale is normalised (top bit of its
// top digit set, len exact), so q estimated from the top digits is at most two too large (and
// never too small); the rare excess is added back with scale10 = 10 * scale. Sets *zero when the
// new mant is zero.
u8 digit_step(Big32x40& mant, const Big32x40& scale, const Big32x40& scale10, bool* zero) {
    usize n = scale.len;
    u64 top = (static_cast<u64>(mant.digit[n]) << 32) | mant.digit[n - 1];
    u64 q = top / scale.digit[n - 1];
    if (q > 9) q = 9;
    u64 tq = 10 * q;
    // Two digits at a time as 64-bit words (the digits at and above len are zero, and the array
    // has room for the pair holding digit n + 1).
    usize pairs = n / 2 + 1;
    i128 carry = 0;
    u64 any = 0;
    for (usize j = 0; j < pairs; ++j) {
        u64 m, sc;
        ::std::memcpy(&m, &mant.digit[2 * j], 8);
        ::std::memcpy(&sc, &scale.digit[2 * j], 8);
        i128 acc = static_cast<i128>(static_cast<u128>(m) * 10) - static_cast<i128>(static_cast<u128>(sc) * tq) + carry;
        u64 low = static_cast<u64>(acc);
        ::std::memcpy(&mant.digit[2 * j], &low, 8);
        any |= low;
        carry = acc >> 64;
    }
    while (carry < 0) {
        u128 c = 0;
        any = 0;
        for (usize j = 0; j < pairs; ++j) {
            u64 m, sc;
            ::std::memcpy(&m, &mant.digit[2 * j], 8);
            ::std::memcpy(&sc, &scale10.digit[2 * j], 8);
            c += static_cast<u128>(m) + sc;
            u64 low = static_cast<u64>(c);
            ::std::memcpy(&mant.digit[2 * j], &low, 8);
            any |= low;
            c >>= 64;
        }
        carry += static_cast<i128>(c);
        --q;
    }
    mant.len = n + 1;
    *zero = any == 0;
    return static_cast<u8>(q);
}

// The next digit, floor(x / scale) (below 16), by subtracting the precomputed multiples of the
// scale instead of dividing.
u8 next_digit(Big32x40& x, const Big32x40& scale, const Big32x40& scale2, const Big32x40& scale4,
              const Big32x40& scale8) {
    u8 d = 0;
    if (x >= scale8) {
        x.sub(scale8);
        d += 8;
    }
    if (x >= scale4) {
        x.sub(scale4);
        d += 4;
    }
    if (x >= scale2) {
        x.sub(scale2);
        d += 2;
    }
    if (x >= scale) {
        x.sub(scale);
        d += 1;
    }
    return d;
}

struct Multiples {
    Big32x40 scale2, scale4, scale8;
    explicit Multiples(const Big32x40& scale) : scale2(scale), scale4(scale), scale8(scale) {
        scale2.mul_pow2(1);
        scale4.mul_pow2(2);
        scale8.mul_pow2(3);
    }
};

inline void put(::std::span<u8> buf, usize i, u8 c) {
    if (i >= buf.size()) [[unlikely]]
        panicking::panic_bounds_check(i, buf.size());
    buf[i] = c;
}

}  // namespace

DigitsExp format_shortest(const Decoded& d, ::std::span<u8> buf) {
    flt2dec::detail::check_decoded(d);
    if (buf.size() < MAX_SIG_DIGITS) [[unlikely]]
        panicking::panic("assertion failed: buf.len() >= MAX_SIG_DIGITS");
    // a is below b: a <= b when the interval's ends read back to the value, a < b otherwise.
    auto below = [&](const Big32x40& a, const Big32x40& b) { return d.inclusive ? a <= b : a < b; };

    // 10^(k-1) < mant + plus <= 10^(k+1); the exact k is settled below.
    i32 k = estimator::estimate_scaling_factor(d.mant + d.plus, d.exp);

    // v = mant / scale, low = (mant - minus) / scale, high = (mant + plus) / scale.
    Big32x40 mant = Big32x40::from_u64(d.mant);
    Big32x40 minus = Big32x40::from_u64(d.minus);
    Big32x40 plus = Big32x40::from_u64(d.plus);
    Big32x40 scale = Big32x40::from_small(1);
    if (d.exp < 0) {
        scale.mul_pow2(static_cast<usize>(-static_cast<i32>(d.exp)));
    } else {
        mant.mul_pow2(static_cast<usize>(d.exp));
        minus.mul_pow2(static_cast<usize>(d.exp));
        plus.mul_pow2(static_cast<usize>(d.exp));
    }
    if (k >= 0) {
        mul_pow10(scale, static_cast<usize>(k));
    } else {
        mul_pow10(mant, static_cast<usize>(-k));
        mul_pow10(minus, static_cast<usize>(-k));
        mul_pow10(plus, static_cast<usize>(-k));
    }

    // Either k was one too small (scale it by 10 by bumping k) or mant + plus <= scale already
    // and the digits start one place further: scale < mant + plus <= 10 * scale from here on.
    Big32x40 high = mant;
    high.add(plus);
    if (below(scale, high)) {
        ++k;
    } else {
        mant.mul_small(10);
        minus.mul_small(10);
        plus.mul_small(10);
    }

    Multiples m(scale);
    usize i = 0;
    bool down = false, up = false;
    for (;;) {
        u8 digit = next_digit(mant, scale, m.scale2, m.scale4, m.scale8);
        put(buf, i++, static_cast<u8>('0' + digit));
        // Stop once the digits so far (down) or their round-up (up) lie inside the interval.
        down = below(mant, minus);
        high = mant;
        high.add(plus);
        up = below(scale, high);
        if (down || up) break;
        mant.mul_small(10);
        minus.mul_small(10);
        plus.mul_small(10);
    }

    // Round up when only the upper candidate qualifies, or both do and the remainder is at least
    // one half (an exact tie takes the upper candidate).
    if (up && (!down || mant.mul_pow2(1) >= scale)) {
        if (Option<u8> c = round_up(buf.first(i))) {
            put(buf, i++, *c);
            ++k;
        }
    }
    return DigitsExp{buf.first(i), static_cast<i16>(k)};
}

DigitsExp format_exact(const Decoded& d, ::std::span<u8> buf, i16 limit) {
    flt2dec::detail::check_decoded(d);

    i32 k = estimator::estimate_scaling_factor(d.mant, d.exp);
    // v = mant / scale * 10^k with mant = d.mant * 2^exp and scale = 10^k (either power moved to
    // the other side when negative). Only the ratio matters, so the powers of two common to both
    // sides are cancelled: the digit loop below then runs over about a third fewer digits.
    i32 e = d.exp;
    usize mant_twos = static_cast<usize>((e > 0 ? e : 0) + (k < 0 ? -k : 0));
    usize scale_twos = static_cast<usize>((e < 0 ? -e : 0) + (k > 0 ? k : 0));
    usize common = mant_twos < scale_twos ? mant_twos : scale_twos;
    Big32x40 mant = Big32x40::from_u64(d.mant);
    Big32x40 scale = Big32x40::from_small(1);
    if (k < 0) {
        mant.mul_pow5(static_cast<usize>(-k));
    } else {
        scale.mul_pow5(static_cast<usize>(k));
    }
    // Also scaled so that the scale's top digit has its top bit set, for the quotient estimate of
    // `digit_step` (one shift each instead of two).
    usize top = (scale.bit_length() + (scale_twos - common)) % 32;
    usize extra = top == 0 ? 0 : 32 - top;
    mant.mul_pow2(mant_twos - common + extra);
    scale.mul_pow2(scale_twos - common + extra);

    // k is one too small when v rounded at the buffer's last place reaches 10^k; half a unit of
    // that place is scale / (2 * 10^len), taken rounded down to stay within the capacity.
    trim(scale);
    if (reaches_next_power(mant, scale, buf.size())) {
        ++k;
    } else {
        mant.mul_small(10);
    }

    // Digits below the place limit must not be generated: rounding them and then again at the
    // limit would round twice.
    usize len;
    if (k < limit) {
        len = 0;
    } else if (static_cast<usize>(k - limit) < buf.size()) {
        len = static_cast<usize>(k - limit);
    } else {
        len = buf.size();
    }

    if (len > 0) {
        Big32x40 scale10 = scale;
        scale10.mul_small(10);
        bool zero = mant.is_zero();
        for (usize i = 0; i < len; ++i) {
            if (zero) {
                // The expansion ended: the remaining places are zeros and nothing is rounded.
                for (usize j = i; j < len; ++j) buf[j] = '0';
                return DigitsExp{buf.first(len), static_cast<i16>(k)};
            }
            buf[i] = static_cast<u8>('0' + digit_step(mant, scale, scale10, &zero));
        }
    }

    // The remainder against one half (mant is ten times the remainder). Ties go to an even last
    // digit; with no digit produced the kept value is zero, which is even.
    Big32x40 half_scale = scale;
    half_scale.mul_small(5);
    auto order = mant <=> half_scale;
    if (order > 0 || (order == 0 && len > 0 && (buf[len - 1] & 1) == 1)) {
        if (Option<u8> c = round_up(buf.first(len))) {
            ++k;
            // A digit is added only for a place limit that the carry now reaches.
            if (k > limit && len < buf.size()) buf[len++] = *c;
        }
    }
    return DigitsExp{buf.first(len), static_cast<i16>(k)};
}

}  // namespace kelp::core::num::flt2dec::strategy::dragon
