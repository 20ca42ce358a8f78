// Dragon digit generation: exact big-integer arithmetic that never gives up; the fallback of Grisu.
#pragma once

#include <span>

#include "core/src/num/bignum.h"
#include "core/src/num/flt2dec/digits.h"
#include "core/src/option/option.h"

namespace kelp::core::num::flt2dec::strategy::dragon {

// x * 10^n for n below 512, with a handful of digit-array multiplications.
KELP_API bignum::Big32x40& mul_pow10(bignum::Big32x40& x, usize n);

// Shortest digits; an exact tie between two shortest candidates takes the upper one. Panics
// (assertion failed: ...) unless mant, minus and plus are positive, mant + plus does not overflow,
// mant - minus does not underflow and buf holds at least MAX_SIG_DIGITS bytes.
KELP_API DigitsExp format_shortest(const Decoded& d, ::std::span<u8> buf);
// Correctly rounded digits, at most buf.size() and none below 10^limit; an exact tie rounds to an
// even last digit (with no digit produced, to zero). Stops at the end of a terminating expansion
// and fills the remaining requested places with '0'.
KELP_API DigitsExp format_exact(const Decoded& d, ::std::span<u8> buf, i16 limit);

}  // namespace kelp::core::num::flt2dec::strategy::dragon
