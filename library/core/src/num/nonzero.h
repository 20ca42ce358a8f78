// `NonZero<T>`: an integer known not to be zero, with the aliases `NonZeroU8`..`NonZeroIsize`.
#pragma once

#include <compare>

#include "core/src/num/int_traits.h"
#include "core/src/option/option.h"

namespace kelp::core::num {

template <detail::Integer T>
class NonZero {
public:
    using value_type = T;
    // The value, or None for zero.
    static Option<NonZero> new_(T value) {
        if (value == 0) return None;
        return NonZero(value);
    }
    // The caller guarantees that `value` is not zero.
    static constexpr NonZero new_unchecked(T value) { return NonZero(value); }
    constexpr T get() const { return value_; }
    friend constexpr bool operator==(NonZero, NonZero) = default;
    friend constexpr auto operator<=>(NonZero a, NonZero b) { return a.value_ <=> b.value_; }

private:
    constexpr explicit NonZero(T value) : value_(value) {}
    T value_;
};

using NonZeroU8 = NonZero<u8>;
using NonZeroU16 = NonZero<u16>;
using NonZeroU32 = NonZero<u32>;
using NonZeroU64 = NonZero<u64>;
using NonZeroU128 = NonZero<u128>;
using NonZeroUsize = NonZero<usize>;
using NonZeroI8 = NonZero<i8>;
using NonZeroI16 = NonZero<i16>;
using NonZeroI32 = NonZero<i32>;
using NonZeroI64 = NonZero<i64>;
using NonZeroI128 = NonZero<i128>;
using NonZeroIsize = NonZero<isize>;

}  // namespace kelp::core::num
