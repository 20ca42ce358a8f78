// Width, signedness and limits of the library's integer types. The C++ library's own traits do
// not cover the 128-bit types in strict mode, so number code uses these instead.
#pragma once

#include "core/src/primitive.h"

namespace kelp::core::num::detail {

template <class T>
struct IntTraits {
    static constexpr bool is_int = false;
};

template <class T, class U, bool Signed>
struct IntTraitsOf {
    static constexpr bool is_int = true;
    static constexpr bool is_signed = Signed;
    static constexpr u32 bits = sizeof(T) * 8;
    using Unsigned = U;
    static constexpr T MAX = Signed ? static_cast<T>(static_cast<U>(~U{0}) >> 1) : static_cast<T>(~U{0});
    static constexpr T MIN = Signed ? static_cast<T>(-static_cast<T>(MAX) - 1) : T{0};
};

template <> struct IntTraits<unsigned char> : IntTraitsOf<unsigned char, unsigned char, false> {};
template <> struct IntTraits<unsigned short> : IntTraitsOf<unsigned short, unsigned short, false> {};
template <> struct IntTraits<unsigned int> : IntTraitsOf<unsigned int, unsigned int, false> {};
template <> struct IntTraits<unsigned long> : IntTraitsOf<unsigned long, unsigned long, false> {};
template <> struct IntTraits<unsigned long long> : IntTraitsOf<unsigned long long, unsigned long long, false> {};
template <> struct IntTraits<unsigned __int128> : IntTraitsOf<unsigned __int128, unsigned __int128, false> {};
template <> struct IntTraits<signed char> : IntTraitsOf<signed char, unsigned char, true> {};
template <> struct IntTraits<short> : IntTraitsOf<short, unsigned short, true> {};
template <> struct IntTraits<int> : IntTraitsOf<int, unsigned int, true> {};
template <> struct IntTraits<long> : IntTraitsOf<long, unsigned long, true> {};
template <> struct IntTraits<long long> : IntTraitsOf<long long, unsigned long long, true> {};
template <> struct IntTraits<__int128> : IntTraitsOf<__int128, unsigned __int128, true> {};

// The integer types of the language: `u8`..`u128`, `i8`..`i128`, `usize`, `isize` (plus the
// C++ spellings of the same widths). `char`, `bool` and `char32_t` are not integers here.
template <class T>
concept Integer = IntTraits<T>::is_int;

template <Integer T>
using unsigned_t = typename IntTraits<T>::Unsigned;

}  // namespace kelp::core::num::detail
