// Decimal text to f32 and f64: `parse<f64>(text)` and `parse<f32>(text)`, correctly rounded (to
// nearest, ties to even) for inputs of any length, and the building blocks of the conversion.
#pragma once

#include <bit>

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/num/dec2flt/algorithm.h"
#include "core/src/num/dec2flt/num.h"
#include "core/src/num/dec2flt/parse.h"
#include "core/src/num/dec2flt/rawfp.h"
#include "core/src/result/result.h"
#include "core/src/str/parse.h"

namespace kelp::core::num::dec2flt {

enum class FloatErrorKind : u8 { Empty, Invalid };

// Why a text is no float: it was empty, or it is no decimal number, infinity or NaN.
class ParseFloatError {
public:
    constexpr explicit ParseFloatError(FloatErrorKind kind) : kind_(kind) {}
    constexpr FloatErrorKind kind() const { return kind_; }
    // "cannot parse float from empty string" or "invalid float literal" (also the display form).
    KELP_API ::kelp::str description() const;
    friend constexpr bool operator==(ParseFloatError, ParseFloatError) = default;

private:
    FloatErrorKind kind_;
};

constexpr ParseFloatError pfe_empty() { return ParseFloatError(FloatErrorKind::Empty); }
constexpr ParseFloatError pfe_invalid() { return ParseFloatError(FloatErrorKind::Invalid); }

// An upper bound, in decimal digits, on the numbers the exact algorithms would build for the
// decimal with decimal exponent e (after the point is removed): digits + e for e >= 0, digits +
// |e| + 17 below.
KELP_API u64 bound_intermediate_digits(const parse::Decimal& decimal, i64 e);

// The float nearest to the decimal text: an optional sign, then digits with an optional point and
// exponent ("1", "-2.5", ".5e-3", "1e400" is infinity), or "inf", "infinity" or "nan" in any case.
// No white space. Errors: Empty for "", Invalid for anything else. Digits that are all zero give
// a zero of the text's sign, whatever the exponent.
::kelp::Result<f64, ParseFloatError> parse_f64(::std::span<const u8> text);
::kelp::Result<f32, ParseFloatError> parse_f32(::std::span<const u8> text);

namespace detail {
// The parser's outcome in two registers: the value's bits, or the error (0 for none, else the
// kind plus one). The Result is built at the caller, where it usually dissolves into the use.
struct Parsed {
    u64 bits;
    u8 error;
};
KELP_API Parsed parse_bits_f64(::std::span<const u8> text);
KELP_API Parsed parse_bits_f32(::std::span<const u8> text);
}  // namespace detail

inline ::kelp::Result<f64, ParseFloatError> parse_f64(::std::span<const u8> text) {
    detail::Parsed p = detail::parse_bits_f64(text);
    if (p.error != 0) [[unlikely]]
        return ::kelp::Err(ParseFloatError(static_cast<FloatErrorKind>(p.error - 1)));
    return ::kelp::Ok(::std::bit_cast<f64>(p.bits));
}
inline ::kelp::Result<f32, ParseFloatError> parse_f32(::std::span<const u8> text) {
    detail::Parsed p = detail::parse_bits_f32(text);
    if (p.error != 0) [[unlikely]]
        return ::kelp::Err(ParseFloatError(static_cast<FloatErrorKind>(p.error - 1)));
    return ::kelp::Ok(::std::bit_cast<f32>(static_cast<u32>(p.bits)));
}

}  // namespace kelp::core::num::dec2flt

namespace kelp::core::num {
using dec2flt::FloatErrorKind;
using dec2flt::ParseFloatError;
}  // namespace kelp::core::num

namespace kelp::core::str {
template <>
struct FromStr<f64> {
    using Err = num::ParseFloatError;
    static ::kelp::Result<f64, Err> from_str(::kelp::str text) { return num::dec2flt::parse_f64(text.as_bytes()); }
};
template <>
struct FromStr<f32> {
    using Err = num::ParseFloatError;
    static ::kelp::Result<f32, Err> from_str(::kelp::str text) { return num::dec2flt::parse_f32(text.as_bytes()); }
};
}  // namespace kelp::core::str

namespace kelp::core::fmt {
// "Empty" or "Invalid".
template <>
struct Debug<core::num::FloatErrorKind> {
    KELP_API static Result fmt(core::num::FloatErrorKind kind, Formatter& f);
};
// The message through `pad`.
template <>
struct Display<core::num::ParseFloatError> {
    KELP_API static Result fmt(const core::num::ParseFloatError& e, Formatter& f);
};
// "ParseFloatError { kind: Invalid }".
template <>
struct Debug<core::num::ParseFloatError> {
    KELP_API static Result fmt(const core::num::ParseFloatError& e, Formatter& f);
};
}  // namespace kelp::core::fmt
