// Big-integer helpers of the exact conversion paths.
#pragma once

#include <compare>
#include <span>

#include "core/src/num/bignum.h"

namespace kelp::core::num::dec2flt::num {

// All the digits (integral first) as one integer: from 0, each digit is `mul_small(10)` then
// `add_small(digit)`. Panics with the index-out-of-bounds message beyond the 1,280-bit capacity.
KELP_API bignum::Big32x40 digits_to_big(::std::span<const u8> integral, ::std::span<const u8> fractional);

// The value of x, which must have fewer than 64 bits ("assertion failed: x.bit_length() < 64").
KELP_API u64 to_u64(const bignum::Big32x40& x);

// Bits start (inclusive) to end (exclusive) of x, bit end - 1 most significant. Panics with
// "assertion failed: end - start <= 64".
KELP_API u64 get_bits(const bignum::Big32x40& x, usize start, usize end);

// The bits of f below ones_place against half a unit at ones_place: Less when ones_place is 0 or
// bit ones_place - 1 is clear; otherwise Greater when any lower bit is set, else Equal.
KELP_API ::std::strong_ordering compare_with_half_ulp(const bignum::Big32x40& f, usize ones_place);

}  // namespace kelp::core::num::dec2flt::num
