// Decoding a float into an exact integer form with its rounding interval.
#pragma once

#include <bit>
#include <utility>

#include "core/src/primitive.h"

namespace kelp::core::num::flt2dec::decoder {

// A finite non-zero value mant * 2^exp. Every number strictly between (mant - minus) * 2^exp and
// (mant + plus) * 2^exp reads back to the same float, the end points too when `inclusive`.
struct Decoded {
    u64 mant = 0;
    u64 minus = 0;
    u64 plus = 0;
    i16 exp = 0;
    bool inclusive = false;

    friend constexpr bool operator==(const Decoded&, const Decoded&) = default;
};

// The category of a float, with the decoded form of finite non-zero values.
struct FullDecoded {
    enum class Tag : u8 { Nan, Infinite, Zero, Finite };
    Tag tag = Tag::Zero;
    Decoded decoded;  // Finite only

    friend constexpr bool operator==(const FullDecoded&, const FullDecoded&) = default;
};

namespace detail {
// decode for an IEEE type with the given fraction and exponent widths and bias.
template <class T, class Bits, u32 MANT_BITS, u32 EXP_BITS, i32 BIAS>
inline ::std::pair<bool, FullDecoded> decode_bits(T v) {
    static_assert(sizeof(T) == sizeof(Bits));
    constexpr Bits FRAC_MASK = (Bits{1} << MANT_BITS) - 1;
    constexpr Bits EXP_MASK = (Bits{1} << EXP_BITS) - 1;
    // The exponent of the integer mantissa; subnormals' fraction is doubled so that they share the
    // scale of exponent field 1.
    constexpr i32 OFFSET = BIAS + static_cast<i32>(MANT_BITS);
    Bits bits = ::std::bit_cast<Bits>(v);
    bool negative = (bits >> (MANT_BITS + EXP_BITS)) != 0;
    Bits frac = bits & FRAC_MASK;
    Bits field = (bits >> MANT_BITS) & EXP_MASK;
    FullDecoded out;
    if (field == EXP_MASK) {
        out.tag = frac == 0 ? FullDecoded::Tag::Infinite : FullDecoded::Tag::Nan;
        return {negative, out};
    }
    if (field == 0 && frac == 0) {
        out.tag = FullDecoded::Tag::Zero;
        return {negative, out};
    }
    u64 mant = field == 0 ? static_cast<u64>(frac) << 1 : static_cast<u64>(frac | (Bits{1} << MANT_BITS));
    i32 exp = static_cast<i32>(field) - OFFSET;
    bool even = (mant & 1) == 0;
    out.tag = FullDecoded::Tag::Finite;
    if (field == 0) {
        out.decoded = Decoded{mant, 1, 1, static_cast<i16>(exp), even};
    } else if (mant == u64{1} << MANT_BITS) {
        // The lower neighbour is in the binade below, half as far away as the upper one.
        out.decoded = Decoded{mant << 2, 1, 2, static_cast<i16>(exp - 2), even};
    } else {
        out.decoded = Decoded{mant << 1, 1, 1, static_cast<i16>(exp - 1), even};
    }
    return {negative, out};
}
}  // namespace detail

// (whether the sign bit is set, the decoded value). Subnormals keep the exponent of the smallest
// normal binade with the fraction doubled; normal values double their mantissa (quadruple it at the
// bottom of a binade, whose lower neighbour is only half as far away).
inline ::std::pair<bool, FullDecoded> decode(f64 v) { return detail::decode_bits<f64, u64, 52, 11, 1023>(v); }
inline ::std::pair<bool, FullDecoded> decode(f32 v) { return detail::decode_bits<f32, u32, 23, 8, 127>(v); }

// The smallest positive normal value of each type.
template <class T>
struct DecodableFloat;
template <>
struct DecodableFloat<f64> {
    static constexpr f64 min_pos_norm_value() { return 2.2250738585072014e-308; }
};
template <>
struct DecodableFloat<f32> {
    static constexpr f32 min_pos_norm_value() { return 1.17549435e-38f; }
};

}  // namespace kelp::core::num::flt2dec::decoder

namespace kelp::core::num::flt2dec {
using decoder::Decoded;
using decoder::FullDecoded;
}  // namespace kelp::core::num::flt2dec
