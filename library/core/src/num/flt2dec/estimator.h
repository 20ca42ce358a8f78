// The decimal scaling estimate shared by the exact digit strategy.
#pragma once

#include <bit>

#include "core/src/primitive.h"

namespace kelp::core::num::flt2dec::estimator {

// k0 with 10^(k0-1) < mant * 2^exp <= 10^(k0+1): the true k (10^(k-1) < v <= 10^k) is k0 or k0 + 1.
// From the bit length of mant - 1 and floor(2^32 * log10(2)) = 1292913986.
constexpr i16 estimate_scaling_factor(u64 mant, i16 exp) {
    i64 nbits = 64 - ::std::countl_zero(mant - 1);
    return static_cast<i16>(((nbits + exp) * 1292913986) >> 32);
}

}  // namespace kelp::core::num::flt2dec::estimator
