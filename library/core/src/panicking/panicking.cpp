#include "core/src/panicking/panicking.h"

namespace kelp::core::panicking {

namespace {

// Decimal digits of v into the end of buf; returns the text.
::kelp::str usize_text(usize v, char (&buf)[20]) {
    usize i = sizeof buf;
    do {
        buf[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return ::kelp::str::from_utf8_unchecked(buf + i, sizeof buf - i);
}

}  // namespace

void panic(::kelp::str msg, Location loc) { detail::panic_static(msg, loc); }

void panic_bounds_check(usize index, usize len, Location loc) {
    detail::panic_usize2("index out of bounds: the len is ", len, " but the index is ", index, "", loc);
}

namespace detail {

void panic_usize2(::kelp::str a, usize x, ::kelp::str b, usize y, ::kelp::str c, Location loc) {
    char bx[20], by[20];
    ::kelp::str parts[5] = {a, usize_text(x, bx), b, usize_text(y, by), c};
    report_and_abort(parts, 5, loc);
}

void panic_usize1(::kelp::str a, usize x, ::kelp::str b, Location loc) {
    char bx[20];
    ::kelp::str parts[3] = {a, usize_text(x, bx), b};
    report_and_abort(parts, 3, loc);
}

}  // namespace detail

}  // namespace kelp::core::panicking
