// Text forms of f32 and f64: `{}` and `{:?}` positional (never an exponent), `{:e}` and `{:E}`
// exponential. Without a precision the digits are the shortest that read back to the same value;
// with one they are correctly rounded, ties to even. Nothing allocates.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"

namespace kelp::core::fmt {

// "1", "0.1", "100000000000000000000", "-inf", "NaN"; negative zero prints "0" (with `sign_plus`
// "+0"). A precision p gives exactly p fraction digits.
template <>
struct Display<f64> {
    KELP_API static Result fmt(f64 v, Formatter& f);
};
template <>
struct Display<f32> {
    KELP_API static Result fmt(f32 v, Formatter& f);
};
// As `Display`, with at least one fraction digit ("1.0") and the sign of negative zero ("-0.0").
template <>
struct Debug<f64> {
    KELP_API static Result fmt(f64 v, Formatter& f);
};
template <>
struct Debug<f32> {
    KELP_API static Result fmt(f32 v, Formatter& f);
};
// "1.2345e3", "1e-7", "0e0"; a precision p gives p + 1 significant digits.
template <>
struct LowerExp<f64> {
    KELP_API static Result fmt(f64 v, Formatter& f);
};
template <>
struct LowerExp<f32> {
    KELP_API static Result fmt(f32 v, Formatter& f);
};
// As `LowerExp` with "E".
template <>
struct UpperExp<f64> {
    KELP_API static Result fmt(f64 v, Formatter& f);
};
template <>
struct UpperExp<f32> {
    KELP_API static Result fmt(f32 v, Formatter& f);
};

}  // namespace kelp::core::fmt
