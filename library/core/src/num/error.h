// Errors of integer parsing (`ParseIntError` with its `IntErrorKind`) and of checked conversions
// between integer types (`TryFromIntError`).
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"

namespace kelp::core::num::error {

// Why a text did not parse as an integer.
enum class IntErrorKind : u8 {
    Empty,         // the text was empty
    InvalidDigit,  // a byte that is no digit of the radix, or a sign with no digits
    PosOverflow,   // the value is above the type's maximum
    NegOverflow,   // the value is below the type's minimum
    Zero,          // the value was zero for a non-zero type
};

// The kind's name as the debug form writes it ("InvalidDigit").
KELP_API ::kelp::str int_error_kind_name(IntErrorKind kind);

// The error of `from_str_radix` and of parsing integers and non-zero integers.
class ParseIntError {
public:
    constexpr explicit ParseIntError(IntErrorKind kind) : kind_(kind) {}
    constexpr IntErrorKind kind() const { return kind_; }
    // The message, e.g. "invalid digit found in string" (also the display form).
    KELP_API ::kelp::str description() const;
    friend constexpr bool operator==(ParseIntError, ParseIntError) = default;

private:
    IntErrorKind kind_;
};

// The error of a checked conversion between integer types whose value does not fit the target.
class TryFromIntError {
public:
    constexpr TryFromIntError() = default;
    // "out of range integral type conversion attempted" (also the display form).
    KELP_API ::kelp::str description() const;
    friend constexpr bool operator==(TryFromIntError, TryFromIntError) = default;
};

}  // namespace kelp::core::num::error

namespace kelp::core::num {
using error::IntErrorKind;
using error::ParseIntError;
using error::TryFromIntError;
}  // namespace kelp::core::num

namespace kelp::core::fmt {
// The name of the kind ("InvalidDigit"), written as it is.
template <>
struct Debug<core::num::IntErrorKind> {
    KELP_API static Result fmt(core::num::IntErrorKind kind, Formatter& f);
};
// The message through `pad`.
template <>
struct Display<core::num::ParseIntError> {
    KELP_API static Result fmt(const core::num::ParseIntError& e, Formatter& f);
};
// "ParseIntError { kind: InvalidDigit }".
template <>
struct Debug<core::num::ParseIntError> {
    KELP_API static Result fmt(const core::num::ParseIntError& e, Formatter& f);
};
// The message through `pad`.
template <>
struct Display<core::num::TryFromIntError> {
    KELP_API static Result fmt(const core::num::TryFromIntError& e, Formatter& f);
};
// "TryFromIntError(())".
template <>
struct Debug<core::num::TryFromIntError> {
    KELP_API static Result fmt(const core::num::TryFromIntError& e, Formatter& f);
};
}  // namespace kelp::core::fmt
