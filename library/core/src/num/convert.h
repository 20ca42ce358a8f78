// Checked conversions between integer types: `try_from<To>(value)` keeps the value or reports
// `TryFromIntError` when it does not fit.
#pragma once

#include "core/src/num/error.h"
#include "core/src/num/int_traits.h"
#include "core/src/result/result.h"

namespace kelp::core::num {

namespace detail {
// Whether `v` is representable in `To`, compared by value (never by converting first).
template <Integer To, Integer From>
constexpr bool fits_in(From v) {
    if constexpr (IntTraits<From>::is_signed) {
        if (v < 0) {
            if constexpr (!IntTraits<To>::is_signed) return false;
            else return static_cast<i128>(v) >= static_cast<i128>(IntTraits<To>::MIN);
        }
    }
    return static_cast<u128>(v) <= static_cast<u128>(IntTraits<To>::MAX);
}
}  // namespace detail

// `value` as a `To`, or `TryFromIntError` when it lies outside `To`'s range.
template <detail::Integer To, detail::Integer From>
inline ::kelp::Result<To, TryFromIntError> try_from(From value) {
    if (detail::fits_in<To>(value)) return ::kelp::Ok(static_cast<To>(value));
    return ::kelp::Err(TryFromIntError{});
}

}  // namespace kelp::core::num
