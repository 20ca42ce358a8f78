// Grisu digit generation: 64-bit arithmetic with a table of cached powers of ten, proving each
// result from an error bound and giving up when it cannot. The entry points without `_opt` fall
// back to Dragon on the same input.
#pragma once

#include <cstddef>
#include <span>

#include "core/src/num/diy_float.h"
#include "core/src/num/flt2dec/digits.h"
#include "core/src/option/option.h"

namespace kelp::core::num::flt2dec::strategy::grisu {

// One cached power: f * 2^e approximates 10^k, f normalised and rounded to nearest.
struct CachedPow10 {
    u64 f;
    i16 e;
    i16 k;
};
inline constexpr usize CACHED_POW10_LEN = 81;
inline constexpr i16 CACHED_POW10_FIRST_E = -1087;
inline constexpr i16 CACHED_POW10_LAST_E = 1039;
// 10^k for k = -308, -300, ..., 332; exported constant data.
KELP_API extern const CachedPow10 CACHED_POW10[CACHED_POW10_LEN];

// The window of the scaled value's exponent: its integral part then fits 32 bits and its fraction
// can be multiplied by 10 without overflow.
inline constexpr i16 ALPHA = -60;
inline constexpr i16 GAMMA = -32;

struct CachedPower {
    i16 k;
    Fp fp;
};
// The row at index (gamma + 1087) * 80 / 2126: its k and (f, e). Panics with the index-out-of-
// bounds message (length 81) when the index is outside the table.
KELP_API CachedPower cached_power(i16 alpha, i16 gamma);

struct Pow10Below {
    u8 kappa;
    u32 ten_kappa;
};
// The largest power of ten not above x, (kappa, 10^kappa); (0, 1) for x = 0.
KELP_API Pow10Below max_pow10_no_more_than(u32 x);

// Shortest digits, or none when the error bound cannot prove them. Panics (assertion failed: ...)
// unless mant, minus and plus are positive, mant + plus neither overflows nor reaches 2^61,
// mant - minus does not underflow, and buf holds at least MAX_SIG_DIGITS bytes.
KELP_API Option<DigitsExp> format_shortest_opt(const Decoded& d, ::std::span<u8> buf);
// Shortest digits, from Dragon when Grisu gives up.
KELP_API DigitsExp format_shortest(const Decoded& d, ::std::span<u8> buf);
// Exact digits (at most buf.size(), none below 10^limit), or none when they cannot be proved (every
// exact tie among them). Panics unless 0 < mant < 2^61 and buf is not empty.
KELP_API Option<DigitsExp> format_exact_opt(const Decoded& d, ::std::span<u8> buf, i16 limit);
// Exact digits, from Dragon when Grisu gives up.
KELP_API DigitsExp format_exact(const Decoded& d, ::std::span<u8> buf, i16 limit);

}  // namespace kelp::core::num::flt2dec::strategy::grisu
