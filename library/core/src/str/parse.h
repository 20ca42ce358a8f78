// Parsing values from text: the `FromStr` trait with `parse<T>(text)`, and `bool` parsing with its
// error `ParseBoolError`. Integer, non-zero and char parsing specialise `FromStr` in their modules.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"

namespace kelp::core::str {

// Specialised per type: `using Err = ...;` and `static Result<T, Err> from_str(::kelp::str)`.
template <class T>
struct FromStr;

// `FromStr<T>::from_str(text)`: the value the whole text spells, or the type's parse error.
template <class T>
inline auto parse(::kelp::str text) -> decltype(FromStr<T>::from_str(text)) {
    return FromStr<T>::from_str(text);
}

namespace error {
// The error of parsing a `bool` from anything but "true" or "false".
class ParseBoolError {
public:
    // "failed to parse bool"; the display form is "provided string was not `true` or `false`".
    KELP_API ::kelp::str description() const;
    friend constexpr bool operator==(ParseBoolError, ParseBoolError) = default;
};
}  // namespace error
using error::ParseBoolError;

// Exactly "true" or "false" (case-sensitive, no trimming).
template <>
struct FromStr<bool> {
    using Err = ParseBoolError;
    KELP_API static ::kelp::Result<bool, ParseBoolError> from_str(::kelp::str text);
};

}  // namespace kelp::core::str

namespace kelp::core::fmt {
// "provided string was not `true` or `false`" through `pad`.
template <>
struct Display<core::str::ParseBoolError> {
    KELP_API static Result fmt(const core::str::ParseBoolError& e, Formatter& f);
};
// "ParseBoolError { _priv: () }".
template <>
struct Debug<core::str::ParseBoolError> {
    KELP_API static Result fmt(const core::str::ParseBoolError& e, Formatter& f);
};
}  // namespace kelp::core::fmt

namespace kelp {
using core::str::parse;
}
