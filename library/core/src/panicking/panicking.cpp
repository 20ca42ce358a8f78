#include "core/src/panicking/panicking.h"

#include <unistd.h>

#include <cstdlib>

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

void write_all(int fd, const char* p, usize n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w <= 0) return;
        p += w;
        n -= static_cast<usize>(w);
    }
}

void write_str(::kelp::str s) { write_all(2, s.data(), s.len()); }

}  // namespace

void panic(::kelp::str msg, Location loc) { detail::report_and_abort(&msg, 1, loc); }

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

void report_and_abort(const ::kelp::str* fragments, usize count, Location loc) {
    write_str("thread '<unnamed>' panicked at '");
    for (usize i = 0; i < count; ++i) write_str(fragments[i]);
    write_str("', ");
    write_str(loc.file());
    char bl[20], bc[20];
    write_str(":");
    write_str(usize_text(loc.line(), bl));
    write_str(":");
    write_str(usize_text(loc.column(), bc));
    write_str("\n");
    ::std::abort();
}

}  // namespace detail

}  // namespace kelp::core::panicking
