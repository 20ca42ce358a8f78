#include "core/src/num/flt2dec/strategy/grisu.h"

#include "core/src/num/flt2dec/strategy/dragon.h"
#include "core/src/panicking/panicking.h"

namespace kelp::core::num::flt2dec::strategy::grisu {

namespace {

constexpr u32 POW10_U32[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

inline CachedPower cached_power_impl(i16 gamma) {
    constexpr i32 RANGE = static_cast<i32>(CACHED_POW10_LEN) - 1;
    constexpr i32 DOMAIN = CACHED_POW10_LAST_E - CACHED_POW10_FIRST_E;
    i32 idx = (static_cast<i32>(gamma) - CACHED_POW10_FIRST_E) * RANGE / DOMAIN;
    usize at = static_cast<usize>(static_cast<isize>(idx));
    if (at >= CACHED_POW10_LEN) [[unlikely]]
        panicking::panic_bounds_check(at, CACHED_POW10_LEN);
    const CachedPow10& row = CACHED_POW10[at];
    return CachedPower{row.k, Fp{row.f, row.e}};
}

inline Pow10Below max_pow10_impl(u32 x) {
    const u32* X = POW10_U32;
    if (x < X[4]) {
        if (x < X[2]) return x < X[1] ? Pow10Below{0, X[0]} : Pow10Below{1, X[1]};
        return x < X[3] ? Pow10Below{2, X[2]} : Pow10Below{3, X[3]};
    }
    if (x < X[6]) return x < X[5] ? Pow10Below{4, X[4]} : Pow10Below{5, X[5]};
    if (x < X[8]) return x < X[7] ? Pow10Below{6, X[6]} : Pow10Below{7, X[7]};
    return x < X[9] ? Pow10Below{8, X[8]} : Pow10Below{9, X[9]};
}

}  // namespace

CachedPower cached_power(i16 alpha, i16 gamma) {
    (void)alpha;  // the table's spacing puts every row at or above alpha; only gamma picks it
    return cached_power_impl(gamma);
}

Pow10Below max_pow10_no_more_than(u32 x) { return max_pow10_impl(x); }

namespace {

inline u64 pow10_u64(u8 kappa) { return POW10_U32[kappa]; }

// x / 10^kappa and x % 10^kappa with a constant divisor per case: a multiplication instead of
// a division for each integral digit.
inline u32 div_pow10(u32 x, u8 kappa, u32* rem) {
    u32 q;
    switch (kappa) {
        case 0: q = x; break;
        case 1: q = x / 10u; break;
        case 2: q = x / 100u; break;
        case 3: q = x / 1000u; break;
        case 4: q = x / 10000u; break;
        case 5: q = x / 100000u; break;
        case 6: q = x / 1000000u; break;
        case 7: q = x / 10000000u; break;
        case 8: q = x / 100000000u; break;
        default: q = x / 1000000000u; break;
    }
    *rem = x - q * static_cast<u32>(pow10_u64(kappa));
    return q;
}

// The strategies' result without the buffer: the digit count (negative when Grisu gives up) and
// the exponent, returned in registers.
struct Raw {
    isize len;
    i32 exp;
};
constexpr Raw GIVE_UP{-1, 0};

inline void put(::std::span<u8> buf, usize i, u8 digit) {
    if (i >= buf.size()) [[unlikely]]
        panicking::panic_bounds_check(i, buf.size());
    buf[i] = digit;
}

// Every quantity is relative to plus1 (the widened upper end): plus1w = plus1 - candidate,
// plus1v = plus1 - v. Moves the last digit down while that brings the candidate closer to v + 1 ulp,
// then accepts only a candidate that is also provably closest to v - 1 ulp and lies inside the
// narrowed interval.
Raw round_and_weed(::std::span<u8> buf, i16 exp, u64 remainder, u64 threshold, u64 plus1v, u64 ten_kappa,
                   u64 ulp) {
    u64 plus1v_down = plus1v + ulp;  // plus1 - (v - 1 ulp)
    u64 plus1v_up = plus1v - ulp;    // plus1 - (v + 1 ulp)
    u64 plus1w = remainder;
    u8& last = buf[buf.size() - 1];
    while (plus1w < plus1v_up && threshold - plus1w >= ten_kappa &&
           (plus1w + ten_kappa < plus1v_up || plus1v_up - plus1w >= plus1w + ten_kappa - plus1v_up)) {
        --last;
        plus1w += ten_kappa;
    }
    if (plus1w < plus1v_down && threshold - plus1w >= ten_kappa &&
        (plus1w + ten_kappa < plus1v_down || plus1v_down - plus1w >= plus1w + ten_kappa - plus1v_down))
        return GIVE_UP;
    if (2 * ulp <= plus1w && plus1w <= threshold - 4 * ulp) return Raw{static_cast<isize>(buf.size()), exp};
    return GIVE_UP;
}

[[gnu::always_inline]] inline Raw shortest(const Decoded& d, ::std::span<u8> buf) {
    detail::check_decoded(d);
    if (buf.size() < MAX_SIG_DIGITS) [[unlikely]]
        panicking::panic("assertion failed: buf.len() >= MAX_SIG_DIGITS");
    // Three spare bits carry the scaled error terms.
    if (d.mant + d.plus >= (u64{1} << 61)) [[unlikely]]
        panicking::panic("assertion failed: d.mant + d.plus < (1 << 61)");

    Fp plus = Fp{d.mant + d.plus, d.exp}.normalize();
    Fp minus = Fp{d.mant - d.minus, d.exp}.normalize_to(plus.e);
    Fp v = Fp{d.mant, d.exp}.normalize_to(plus.e);
    CachedPower cp = cached_power_impl(static_cast<i16>(GAMMA - plus.e - 64));
    // Each product is within 1 ulp; search the interval widened by that error, accept results
    // only inside it narrowed by the same.
    plus = plus.mul(cp.fp);
    minus = minus.mul(cp.fp);
    v = v.mul(cp.fp);
    u64 plus1 = plus.f + 1;
    u64 minus1 = minus.f - 1;
    u32 e = static_cast<u32>(-static_cast<i32>(plus.e));
    u64 mask = (u64{1} << e) - 1;

    u32 plus1int = static_cast<u32>(plus1 >> e);
    u64 plus1frac = plus1 & mask;
    Pow10Below top = max_pow10_impl(plus1int);
    i16 exp = static_cast<i16>(static_cast<i32>(top.kappa) - cp.k + 1);
    u64 delta1 = plus1 - minus1;
    u64 delta1frac = delta1 & mask;

    usize i = 0;
    u8 kappa = top.kappa;
    u32 remainder = plus1int;
    for (;;) {
        u32 r;
        u32 q = div_pow10(remainder, kappa, &r);
        put(buf, i++, static_cast<u8>('0' + q));
        u64 plus1rem = (static_cast<u64>(r) << e) + plus1frac;
        if (plus1rem < delta1) {
            return round_and_weed(buf.first(i), exp, plus1rem, delta1, plus1 - v.f, pow10_u64(kappa) << e, 1);
        }
        if (i > top.kappa) break;
        --kappa;
        remainder = r;
    }

    // Fractional digits by multiplication: a division would lose the low bits.
    u64 rem = plus1frac;
    u64 threshold = delta1frac;
    u64 ulp = 1;
    for (;;) {
        rem *= 10;  // rem < 2^e <= 2^60
        threshold *= 10;
        ulp *= 10;
        u64 q = rem >> e;
        u64 r = rem & mask;
        put(buf, i++, static_cast<u8>('0' + q));
        if (r < threshold) return round_and_weed(buf.first(i), exp, r, threshold, (plus1 - v.f) * ulp, u64{1} << e, ulp);
        rem = r;
    }
}

// The first len digits stand; decides from the remainder below them (all scaled alike, ulp the
// error) whether they or their round-up are the unique correct result for every value within
// 1 ulp of v. Gives up when the error could straddle a rounding boundary (every exact tie).
Raw possibly_round(::std::span<u8> buf, usize len, i32 exp, i32 limit, u64 remainder, u64 ten_kappa, u64 ulp) {
    if (ulp >= ten_kappa) return GIVE_UP;
    if (ten_kappa - ulp <= ulp) return GIVE_UP;
    if (ten_kappa - remainder > remainder && ten_kappa - 2 * remainder >= 2 * ulp) return Raw{static_cast<isize>(len), exp};
    if (remainder > ulp && ten_kappa - (remainder - ulp) <= remainder - ulp) {
        if (Option<u8> c = round_up(buf.first(len))) {
            ++exp;
            // A digit is added only for a place limit that the carry now reaches.
            if (exp > limit && len < buf.size()) buf[len++] = *c;
        }
        return Raw{static_cast<isize>(len), exp};
    }
    return GIVE_UP;
}

Raw exact(const Decoded& d, ::std::span<u8> buf, i16 limit) {
    if (d.mant == 0) [[unlikely]]
        panicking::panic("assertion failed: d.mant > 0");
    if (d.mant >= (u64{1} << 61)) [[unlikely]]
        panicking::panic("assertion failed: d.mant < (1 << 61)");
    if (buf.empty()) [[unlikely]]
        panicking::panic("assertion failed: !buf.is_empty()");

    Fp v = Fp{d.mant, d.exp}.normalize();
    CachedPower cp = cached_power_impl(static_cast<i16>(GAMMA - v.e - 64));
    v = v.mul(cp.fp);
    u32 e = static_cast<u32>(-static_cast<i32>(v.e));
    u64 mask = (u64{1} << e) - 1;
    u32 vint = static_cast<u32>(v.f >> e);
    u64 vfrac = v.f & mask;
    u64 err = 1;  // the scaled value is within 1 ulp
    Pow10Below top = max_pow10_impl(vint);
    i32 exp = static_cast<i32>(top.kappa) - cp.k + 1;

    // Digits below the place limit must not be generated at all: rounding them first and then at
    // the limit would round twice.
    usize len;
    if (exp <= limit) {
        return possibly_round(buf, 0, exp, limit, v.f / 10, static_cast<u64>(top.ten_kappa) << e, err << e);
    } else if (static_cast<usize>(exp - limit) < buf.size()) {
        len = static_cast<usize>(exp - limit);
    } else {
        len = buf.size();
    }

    usize i = 0;
    u8 kappa = top.kappa;
    u32 remainder = vint;
    for (;;) {
        u32 r;
        u32 q = div_pow10(remainder, kappa, &r);
        buf[i++] = static_cast<u8>('0' + q);
        if (i == len) {
            u64 vrem = (static_cast<u64>(r) << e) + vfrac;
            return possibly_round(buf, len, exp, limit, vrem, pow10_u64(kappa) << e, err << e);
        }
        if (i > top.kappa) break;
        --kappa;
        remainder = r;
    }

    // Continue while the error is below half a unit of the current place; beyond that
    // `possibly_round` could only give up.
    u64 rem = vfrac;
    u64 maxerr = u64{1} << (e - 1);
    while (err < maxerr) {
        rem *= 10;
        err *= 10;
        u64 q = rem >> e;
        u64 r = rem & mask;
        buf[i++] = static_cast<u8>('0' + q);
        if (i == len) return possibly_round(buf, len, exp, limit, r, u64{1} << e, err);
        rem = r;
    }
    return GIVE_UP;
}

}  // namespace

namespace {
inline DigitsExp result(::std::span<u8> buf, Raw r) {
    return DigitsExp{buf.first(static_cast<usize>(r.len)), static_cast<i16>(r.exp)};
}
}  // namespace

Option<DigitsExp> format_shortest_opt(const Decoded& d, ::std::span<u8> buf) {
    Raw r = shortest(d, buf);
    if (r.len < 0) return {};
    return Option<DigitsExp>(result(buf, r));
}

DigitsExp format_shortest(const Decoded& d, ::std::span<u8> buf) {
    Raw r = shortest(d, buf);
    if (r.len >= 0) [[likely]]
        return result(buf, r);
    return dragon::format_shortest(d, buf);
}

Option<DigitsExp> format_exact_opt(const Decoded& d, ::std::span<u8> buf, i16 limit) {
    Raw r = exact(d, buf, limit);
    if (r.len < 0) return {};
    return Option<DigitsExp>(result(buf, r));
}

DigitsExp format_exact(const Decoded& d, ::std::span<u8> buf, i16 limit) {
    Raw r = exact(d, buf, limit);
    if (r.len >= 0) [[likely]]
        return result(buf, r);
    return dragon::format_exact(d, buf, limit);
}

}  // namespace kelp::core::num::flt2dec::strategy::grisu
