#include "core/src/fmt/num.h"

namespace kelp::core::fmt::num {

Result fmt_u64(u64 n, bool is_nonnegative, Formatter& f) {
    char buf[39];
    usize i = sizeof buf;
    do {
        buf[--i] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    return f.pad_integral(is_nonnegative, "", ::kelp::str::from_utf8_unchecked(buf + i, sizeof buf - i));
}

Result fmt_u128(u128 n, bool is_nonnegative, Formatter& f) {
    char buf[39];
    usize i = sizeof buf;
    do {
        buf[--i] = static_cast<char>('0' + static_cast<int>(n % 10));
        n /= 10;
    } while (n != 0);
    return f.pad_integral(is_nonnegative, "", ::kelp::str::from_utf8_unchecked(buf + i, sizeof buf - i));
}

}  // namespace kelp::core::fmt::num
