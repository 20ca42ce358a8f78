// Digit values of characters: `to_digit(c, radix)`.
#pragma once

#include "core/src/option/option.h"
#include "core/src/panic/location.h"

namespace kelp::core::char_ {

// The value of `c` as a digit of `radix` ('0'-'9', then 'a'/'A' for 10 up to 'z'/'Z' for 35), or
// None when it is no such digit. Panics with "to_digit: radix is too high (maximum 36)" for a
// radix above 36.
KELP_API Option<u32> to_digit(char32_t c, u32 radix, Location loc = Location::caller());

}  // namespace kelp::core::char_
