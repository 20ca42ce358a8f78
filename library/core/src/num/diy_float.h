// `Fp`: a binary float with a 64-bit mantissa and a 16-bit exponent, the working number of the
// fast digit generation and of float parsing.
#pragma once

#include "core/src/primitive.h"

namespace kelp::core::num::diy_float {

// The value f * 2^e. Normalised when the top bit of f is set. Kept inline: the digit generation
// multiplies three of these per value.
struct Fp {
    u64 f = 0;
    i16 e = 0;

    // The product, as the upper 64 bits of the 128-bit mantissa product rounded half up, with
    // exponent e + other.e + 64. Four 32x32 partial products with the low half's carry rounded
    // half up: last digits of the digit generation depend on exactly this rounding.
    constexpr Fp mul(const Fp& other) const {
        constexpr u64 MASK = 0xFFFFFFFFull;
        u64 a = f >> 32, b = f & MASK;
        u64 c = other.f >> 32, d = other.f & MASK;
        u64 ac = a * c, bc = b * c, ad = a * d, bd = b * d;
        u64 tmp = (bd >> 32) + (ad & MASK) + (bc & MASK) + (u64{1} << 31);
        u64 hi = ac + (ad >> 32) + (bc >> 32) + (tmp >> 32);
        return Fp{hi, static_cast<i16>(static_cast<i32>(e) + other.e + 64)};
    }
    // The same value with the top bit of f set (f must be non-zero).
    constexpr Fp normalize() const {
        u64 m = f;
        i32 x = e;
        if (m >> 32 == 0) { m <<= 32; x -= 32; }
        if (m >> 48 == 0) { m <<= 16; x -= 16; }
        if (m >> 56 == 0) { m <<= 8; x -= 8; }
        if (m >> 60 == 0) { m <<= 4; x -= 4; }
        if (m >> 62 == 0) { m <<= 2; x -= 2; }
        if (m >> 63 == 0) { m <<= 1; x -= 1; }
        return Fp{m, static_cast<i16>(x)};
    }
    // The same value with exponent e (at most this one). Panics with "assertion failed: edelta >=
    // 0" when e is above this exponent and with a failed equality assertion when bits would be
    // shifted out.
    KELP_API Fp normalize_to(i16 e) const;

    friend constexpr bool operator==(const Fp&, const Fp&) = default;
};

}  // namespace kelp::core::num::diy_float

namespace kelp::core::num {
using diy_float::Fp;
}  // namespace kelp::core::num
