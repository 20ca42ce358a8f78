// Decoding a float into an exact integer form with its rounding interval.
#pragma once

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

// (whether the sign bit is set, the decoded value). Subnormals keep the exponent of the smallest
// normal binade with the fraction doubled; normal values double their mantissa (quadruple it at the
// bottom of a binade, whose lower neighbour is only half as far away).
KELP_API ::std::pair<bool, FullDecoded> decode(f64 v);
KELP_API ::std::pair<bool, FullDecoded> decode(f32 v);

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
