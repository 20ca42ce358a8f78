// Text forms of the integer types: decimal display and debug.
#pragma once

#include <type_traits>

#include "core/src/fmt/traits.h"

namespace kelp::core::fmt {

namespace detail {
// The integer types (the 128-bit ones included); bool and the character types are not numbers.
template <class T>
inline constexpr bool is_integer =
    (::std::is_integral_v<T> && !::std::is_same_v<T, bool> && !::std::is_same_v<T, char> &&
     !::std::is_same_v<T, wchar_t> && !::std::is_same_v<T, char8_t> && !::std::is_same_v<T, char16_t> &&
     !::std::is_same_v<T, char32_t>) ||
    ::std::is_same_v<T, i128> || ::std::is_same_v<T, u128>;
}  // namespace detail

namespace num {
// Writes the magnitude in decimal through `pad_integral` with the sign flag.
KELP_API Result fmt_u64(u64 magnitude, bool is_nonnegative, Formatter& f);
KELP_API Result fmt_u128(u128 magnitude, bool is_nonnegative, Formatter& f);

template <class T>
Result fmt_decimal(T v, Formatter& f) {
    bool nonneg = true;
    if constexpr (::std::is_signed_v<T> || ::std::is_same_v<T, i128>) nonneg = v >= 0;
    if constexpr (sizeof(T) > 8) {
        u128 m = static_cast<u128>(v);
        return fmt_u128(nonneg ? m : ~m + 1, nonneg, f);
    } else {
        // Sign-extend to 64 bits first so that the negation yields the full magnitude.
        u64 m = static_cast<u64>(static_cast<::std::conditional_t<::std::is_signed_v<T>, i64, u64>>(v));
        return fmt_u64(nonneg ? m : ~m + 1, nonneg, f);
    }
}
}  // namespace num

template <class T>
    requires detail::is_integer<T>
struct Display<T> {
    static Result fmt(T v, Formatter& f) { return num::fmt_decimal(v, f); }
};
template <class T>
    requires detail::is_integer<T>
struct Debug<T> {
    static Result fmt(T v, Formatter& f) { return num::fmt_decimal(v, f); }
};

}  // namespace kelp::core::fmt
