// Floating-point to decimal conversion: decoding, the digit strategies, and the assembly of their
// digits into a sign text and a short list of parts for `Formatter::pad_formatted_parts`. Nothing
// allocates: digit and part buffers belong to the caller.
#pragma once

#include <span>

#include "core/src/fmt/parts.h"
#include "core/src/num/flt2dec/decoder.h"
#include "core/src/num/flt2dec/digits.h"
#include "core/src/num/flt2dec/estimator.h"
#include "core/src/num/flt2dec/strategy/strategy.h"

namespace kelp::core::num::flt2dec {

// How the sign is shown.
enum class Sign : u8 {
    Minus,         // "-" for negative non-zero values
    MinusRaw,      // "-" for every negative value, negative zero included
    MinusPlus,     // "-" for negative non-zero values, "+" otherwise
    MinusPlusRaw,  // "-" for every negative value, "+" otherwise
};

// "", "-" or "+" for a decoded value; NaN never gets a sign.
KELP_API ::kelp::str determine_sign(Sign sign, const FullDecoded& decoded, bool negative);

// An upper bound on the exact-mode digits of a value with binary exponent exp:
// 21 + ((exp * (exp < 0 ? -12 : 5)) >> 4).
KELP_API usize estimate_max_buf_len(i16 exp);

// Digits 0.d1d2... * 10^exp in positional form, with at least frac_digits fraction digits (padded
// with zeros). Needs at least 4 parts; panics with "assertion failed: !buf.is_empty()", "assertion
// failed: buf[0] > '0'" or "assertion failed: parts.len() >= 4".
KELP_API ::std::span<const fmt::Part> digits_to_dec_str(::std::span<const u8> buf, i16 exp, usize frac_digits,
                                                        ::std::span<fmt::Part> parts);
// The same as d.ddd followed by "e"/"E" and the exponent, with at least min_ndigits digits. Needs
// at least 6 parts ("assertion failed: parts.len() >= 6").
KELP_API ::std::span<const fmt::Part> digits_to_exp_str(::std::span<const u8> buf, i16 exp, usize min_ndigits, bool upper,
                                                        ::std::span<fmt::Part> parts);

// The decimal exponents (of the d.ddd form) that `to_shortest_exp_str` writes positionally:
// lo <= exponent < hi.
struct DecBounds {
    i16 lo;
    i16 hi;
};

// The complete conversions of f32 and f64. "NaN", "inf" and the zeros have fixed forms; the parts
// point into `buf` and into static text. Each panics ("assertion failed: ...") when a buffer is
// smaller than the conversion needs.

// Shortest digits, positional, at least frac_digits fraction digits. buf >= MAX_SIG_DIGITS, 4 parts.
template <class T>
fmt::Formatted to_shortest_str(FormatShortest format_shortest, T v, Sign sign, usize frac_digits, ::std::span<u8> buf,
                               ::std::span<fmt::Part> parts);
// Shortest digits, positional when the exponent is within dec_bounds, else exponential. 6 parts.
template <class T>
fmt::Formatted to_shortest_exp_str(FormatShortest format_shortest, T v, Sign sign, DecBounds dec_bounds, bool upper,
                                   ::std::span<u8> buf, ::std::span<fmt::Part> parts);
// ndigits (> 0) correctly rounded significant digits, exponential. 6 parts; buf holds ndigits or
// the most digits the value can have.
template <class T>
fmt::Formatted to_exact_exp_str(FormatExact format_exact, T v, Sign sign, usize ndigits, bool upper,
                                ::std::span<u8> buf, ::std::span<fmt::Part> parts);
// Correctly rounded to frac_digits fraction digits, positional. 4 parts; buf holds the most
// digits the value can have. A value that rounds to nothing prints as zero with its sign.
template <class T>
fmt::Formatted to_exact_fixed_str(FormatExact format_exact, T v, Sign sign, usize frac_digits, ::std::span<u8> buf,
                                  ::std::span<fmt::Part> parts);

#define KELP_FLT2DEC_INSTANCES(T)                                                                                 \
    extern template KELP_API fmt::Formatted to_shortest_str<T>(FormatShortest, T, Sign, usize, ::std::span<u8>,   \
                                                               ::std::span<fmt::Part>);                           \
    extern template KELP_API fmt::Formatted to_shortest_exp_str<T>(FormatShortest, T, Sign, DecBounds, bool,      \
                                                                   ::std::span<u8>, ::std::span<fmt::Part>);      \
    extern template KELP_API fmt::Formatted to_exact_exp_str<T>(FormatExact, T, Sign, usize, bool, ::std::span<u8>, \
                                                                ::std::span<fmt::Part>);                          \
    extern template KELP_API fmt::Formatted to_exact_fixed_str<T>(FormatExact, T, Sign, usize, ::std::span<u8>,   \
                                                                  ::std::span<fmt::Part>);
KELP_FLT2DEC_INSTANCES(f32)
KELP_FLT2DEC_INSTANCES(f64)
#undef KELP_FLT2DEC_INSTANCES

}  // namespace kelp::core::num::flt2dec
