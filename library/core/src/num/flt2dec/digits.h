// The contract shared by the digit strategies: a digit buffer is filled with ASCII digits, the
// first never '0', and an exponent is returned such that the value is 0.d1d2d3... * 10^exp.
#pragma once

#include <span>

#include "core/src/num/flt2dec/decoder.h"
#include "core/src/option/option.h"

namespace kelp::core::num::flt2dec {

// The most significant digits shortest mode produces (for f64); the least size of a shortest-mode
// digit buffer.
inline constexpr usize MAX_SIG_DIGITS = 17;

// Digits written into the caller's buffer, and the decimal exponent of 0.digits.
struct DigitsExp {
    ::std::span<const u8> digits;
    i16 exp = 0;
};

// Shortest mode: the fewest digits that read back to the same float, the closest among those.
using FormatShortest = DigitsExp (*)(const Decoded& d, ::std::span<u8> buf);
// Exact mode: correctly rounded digits, at most buf.size() of them and none below 10^limit.
using FormatExact = DigitsExp (*)(const Decoded& d, ::std::span<u8> buf, i16 limit);

// Adds one unit in the last place of ASCII digits: the last digit that is not '9' goes up and the
// digits after it become '0', reporting no carry. All nines become "100..." with the carry digit
// '0' reported (the caller appends it and raises the exponent); an empty slice reports '1'.
KELP_API Option<u8> round_up(::std::span<u8> d);

namespace detail {
// Panics with the first precondition of the strategies that d breaks.
[[noreturn]] KELP_COLD void decoded_precondition_failed(const Decoded& d);

// The preconditions both strategies share, each a panic "assertion failed: d.mant > 0" (then
// d.minus > 0, d.plus > 0, "d.mant + d.plus does not overflow", "d.mant - d.minus does not
// underflow").
inline void check_decoded(const Decoded& d) {
    if (d.mant == 0 || d.minus == 0 || d.plus == 0 || d.mant + d.plus < d.mant || d.mant < d.minus) [[unlikely]]
        decoded_precondition_failed(d);
}
}  // namespace detail

}  // namespace kelp::core::num::flt2dec
