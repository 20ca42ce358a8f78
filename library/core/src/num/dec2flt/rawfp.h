// Bit-level properties of f32 and f64 for parsing (`RawFloat`), the unpacked significand and
// exponent, and rounding a big integer to a 64-bit significand.
#pragma once

#include <bit>

#include "core/src/num/bignum.h"
#include "core/src/num/diy_float.h"
#include "core/src/num/fp_category.h"

namespace kelp::core::num::dec2flt::rawfp {

// sig * 2^k, sig with the hidden bit of normal values.
struct Unpacked {
    u64 sig = 0;
    i16 k = 0;

    static constexpr Unpacked new_(u64 sig, i16 k) { return Unpacked{sig, k}; }
    friend constexpr bool operator==(const Unpacked&, const Unpacked&) = default;
};

// (mantissa, exponent, sign): mantissa * 2^exponent is the magnitude; sign is 1 or -1. The mantissa
// has the hidden bit for non-zero exponent fields and the fraction doubled for a zero field.
struct IntegerDecoded {
    u64 mantissa;
    i16 exponent;
    i8 sign;
    friend constexpr bool operator==(const IntegerDecoded&, const IntegerDecoded&) = default;
};

template <class T>
struct RawFloat;

namespace detail {
template <class T, class B, u32 SIG, u32 EXP>
struct RawFloatBase {
    using Bits = B;
    static constexpr u32 SIG_BITS = SIG;   // explicit fraction bits
    static constexpr u32 EXP_BITS = EXP;
    static constexpr i32 EXP_BIAS = (1 << (EXP - 1)) - 1;
    static constexpr B FRAC_MASK = (B{1} << SIG) - 1;
    static constexpr B EXP_MASK = ((B{1} << EXP) - 1) << SIG;

    static constexpr B to_bits(T v) { return ::std::bit_cast<B>(v); }
    static constexpr T from_bits(B b) { return ::std::bit_cast<T>(b); }

    static constexpr FpCategory classify(T v) {
        B bits = to_bits(v);
        B frac = bits & FRAC_MASK, field = bits & EXP_MASK;
        if (field == EXP_MASK) return frac == 0 ? FpCategory::Infinite : FpCategory::Nan;
        if (field == 0) return frac == 0 ? FpCategory::Zero : FpCategory::Subnormal;
        return FpCategory::Normal;
    }
    static constexpr IntegerDecoded integer_decode(T v) {
        B bits = to_bits(v);
        i8 sign = (bits >> (SIG + EXP)) != 0 ? i8{-1} : i8{1};
        u32 field = static_cast<u32>((bits & EXP_MASK) >> SIG);
        u64 frac = static_cast<u64>(bits & FRAC_MASK);
        u64 mantissa = field == 0 ? frac << 1 : frac | (u64{1} << SIG);
        return IntegerDecoded{mantissa, static_cast<i16>(static_cast<i32>(field) - EXP_BIAS - static_cast<i32>(SIG)), sign};
    }
    static constexpr Unpacked unpack(T v) {
        IntegerDecoded d = integer_decode(v);
        return Unpacked{d.mantissa, d.exponent};
    }
    // The nearest value to x (ties to even).
    static constexpr T from_int(u64 x) { return static_cast<T>(x); }
};
}  // namespace detail

template <>
struct RawFloat<f64> : detail::RawFloatBase<f64, u64, 52, 11> {
    // The powers of ten that f64 holds exactly.
    static constexpr f64 SHORT_POW10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // 10^e for e in 0..=22; a larger e panics with the index-out-of-bounds message (length 23).
    KELP_API static f64 short_fast_pow10(usize e);
};
template <>
struct RawFloat<f32> : detail::RawFloatBase<f32, u32, 23, 8> {
    static constexpr f32 SHORT_POW10[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    // 10^e for e in 0..=10 (length 11).
    KELP_API static f32 short_fast_pow10(usize e);
};

// f rounded half to even to a 64-bit significand, normalised. Panics with "big_to_fp:
// unexpectedly, input is zero" for zero.
KELP_API Fp big_to_fp(const bignum::Big32x40& f);

}  // namespace kelp::core::num::dec2flt::rawfp
