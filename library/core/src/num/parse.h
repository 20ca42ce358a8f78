// Integer parsing: `from_str_radix<T>(text, radix)` for every integer type, and `FromStr` for the
// integers and the non-zero integers (radix 10).
#pragma once

#include "core/src/num/error.h"
#include "core/src/num/int_traits.h"
#include "core/src/num/nonzero.h"
#include "core/src/panic/location.h"
#include "core/src/result/result.h"
#include "core/src/str/parse.h"

namespace kelp::core::num {

// The integer `text` spells in `radix`: an optional '+' (or '-' for signed types) and then one or
// more digits ('0'-'9', and letters of either case above radix 10), nothing else: no white space,
// no separators. Errors: `Empty` for "", `InvalidDigit` for a sign alone or any other byte,
// `PosOverflow` / `NegOverflow` at the first digit that takes the value out of T's range; the
// first failure met from the left is reported. Panics with "from_str_radix_int: must lie in the
// range `[2, 36]` - found {radix}" for any other radix, before looking at the text.
// Instantiated in the library for u8..u128, i8..i128 (which cover usize and isize) and the C++
// spellings `long long` / `unsigned long long`.
template <detail::Integer T>
KELP_API ::kelp::Result<T, ParseIntError> from_str_radix(::kelp::str text, u32 radix,
                                                        Location loc = Location::caller());

// The integer types the library instantiates `from_str_radix` for, as an X-macro shared by the
// declarations here and the definitions in parse.cpp.
#define KELP_NUM_PARSE_TYPES(X) \
    X(u8) X(u16) X(u32) X(u64) X(u128) X(i8) X(i16) X(i32) X(i64) X(i128) X(long long) X(unsigned long long)

#define KELP_NUM_FROM_STR_RADIX(T) \
    extern template KELP_API ::kelp::Result<T, ParseIntError> from_str_radix<T>(::kelp::str, u32, Location);
KELP_NUM_PARSE_TYPES(KELP_NUM_FROM_STR_RADIX)
#undef KELP_NUM_FROM_STR_RADIX

}  // namespace kelp::core::num

namespace kelp::core::str {

template <num::detail::Integer T>
struct FromStr<T> {
    using Err = num::ParseIntError;
    static ::kelp::Result<T, Err> from_str(::kelp::str text) { return num::from_str_radix<T>(text, 10); }
};

// Parses the underlying type in radix 10; zero is an error of kind `Zero`.
template <class T>
struct FromStr<num::NonZero<T>> {
    using Err = num::ParseIntError;
    static ::kelp::Result<num::NonZero<T>, Err> from_str(::kelp::str text) {
        auto r = num::from_str_radix<T>(text, 10);
        if (r.is_err()) return ::kelp::Err(r.error());
        if (r.value() == 0) return ::kelp::Err(Err(num::IntErrorKind::Zero));
        return ::kelp::Ok(num::NonZero<T>::new_unchecked(r.value()));
    }
};

}  // namespace kelp::core::str
