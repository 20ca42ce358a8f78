// `Fp`: a binary float with a 64-bit mantissa and a 16-bit exponent, the working number of the
// fast digit generation and of float parsing.
#pragma once

#include <bit>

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
    // The same value with the top bit of f set (f must be non-zero; zero keeps f and lowers e by
    // 63, as the shifts by 32, 16, 8, 4, 2 and 1 would).
    constexpr Fp normalize() const {
        if (f == 0) return Fp{0, static_cast<i16>(e - 63)};
        int s = ::std::countl_zero(f);
        return Fp{f << s, static_cast<i16>(e - s)};
    }
    // The same value with exponent e (at most this one). Panics with "assertion failed: edelta >=
    // 0" when e is above this exponent and with a failed equality assertion when bits would be
    // shifted out.
    Fp normalize_to(i16 to) const {
        i32 edelta = static_cast<i32>(e) - to;
        u64 shifted = edelta >= 0 && edelta < 64 ? f << edelta : 0;
        if (edelta < 0 || (edelta < 64 ? shifted >> edelta != f : f != 0)) [[unlikely]]
            normalize_to_failed(f, edelta);
        return Fp{shifted, to};
    }

    friend constexpr bool operator==(const Fp&, const Fp&) = default;

private:
    [[noreturn]] KELP_API static void normalize_to_failed(u64 f, i32 edelta);
};

}  // namespace kelp::core::num::diy_float

namespace kelp::core::num {
using diy_float::Fp;
}  // namespace kelp::core::num
