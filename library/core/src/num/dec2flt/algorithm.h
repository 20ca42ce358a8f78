// The building blocks of the approximate and exact conversion algorithms.
#pragma once

#include "core/src/num/bignum.h"
#include "core/src/num/dec2flt/table.h"
#include "core/src/num/diy_float.h"

namespace kelp::core::num::dec2flt::algorithm {

// 10^e as a normalised Fp from the table (e in -305..=305). Panics with "assertion failed: e >=
// table::MIN_E" below and with the index-out-of-bounds message (length 611) above.
KELP_API Fp power_of_ten(i16 e);

// Multiplies x and y so that x / y becomes (x * 10^e) / (y * 2^k), with powers of five and two
// only and the power of two common to both sides cancelled.
KELP_API void make_ratio(bignum::Big32x40& x, bignum::Big32x40& y, i16 e, i16 k);

}  // namespace kelp::core::num::dec2flt::algorithm
