// The conversion engines behind the parser (private to dec2flt): the parameters of each float
// type, and the exact conversion of a decimal digit buffer.
#pragma once

#include "core/src/num/dec2flt/rawfp.h"

namespace kelp::core::num::dec2flt::detail {

// The exponent range and exact fast path of a type, from its bit layout.
template <class T>
struct FormatBase {
    using Raw = rawfp::RawFloat<T>;
    static constexpr u32 MANT = Raw::SIG_BITS;  // explicit fraction bits
    static constexpr i32 BIAS = Raw::EXP_BIAS;
    static constexpr i32 MIN_NORMAL_EXP = 1 - BIAS;
    static constexpr i32 MAX_EXP = BIAS;
    // The largest exact power of ten, and the significands the type holds exactly.
    static constexpr i32 MAX_FAST_EXP = static_cast<i32>(sizeof Raw::SHORT_POW10 / sizeof(T)) - 1;
    static constexpr u64 MAX_FAST_MANT = u64{2} << MANT;
};

template <class T>
struct Format;
template <>
struct Format<f64> : FormatBase<f64> {
    // 0.d * 10^dp: infinity for dp above this, zero below MIN_DP (under half the least subnormal).
    static constexpr i64 MAX_DP = 309;
    static constexpr i64 MIN_DP = -323;
};
template <>
struct Format<f32> : FormatBase<f32> {
    static constexpr i64 MAX_DP = 39;
    static constexpr i64 MIN_DP = -45;
};

// Significant decimal digits 0.d1d2... * 10^decimal_point: the first MAX_DIGITS of them, and
// whether a non-zero digit was dropped after those. Enough to round exactly: every value halfway
// between two f64 has at most 767 significant digits.
struct DigitBuffer {
    static constexpr usize MAX_DIGITS = 768;
    usize num_digits = 0;
    i32 decimal_point = 0;
    bool truncated = false;
    u8 digits[MAX_DIGITS];
};

// The bits of the float nearest to the buffer's value (ties to even); the buffer is consumed.
template <class T>
typename rawfp::RawFloat<T>::Bits digit_buffer_to_bits(DigitBuffer& d);

extern template u64 digit_buffer_to_bits<f64>(DigitBuffer&);
extern template u32 digit_buffer_to_bits<f32>(DigitBuffer&);

}  // namespace kelp::core::num::dec2flt::detail
