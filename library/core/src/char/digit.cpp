#include "core/src/char/digit.h"

namespace kelp::core::char_ {

Option<u32> to_digit(char32_t c, u32 radix, Location loc) {
    if (radix > 36) [[unlikely]]
        panicking::panic("to_digit: radix is too high (maximum 36)", loc);
    u32 d = static_cast<u32>(c) - u32{'0'};
    if (radix > 10 && d >= 10) {
        // Folding to lower case maps 'A'..'Z' onto 'a'..'z'; everything else stays out of range.
        d = (static_cast<u32>(c) | 0x20) - u32{'a'};
        d = d < 26 ? d + 10 : ~u32{0};
    }
    if (d < radix) return d;
    return None;
}

}  // namespace kelp::core::char_
