/*
 * Formats a Duration as debug text and holds the panics its arithmetic raises. Formatting runs in
 * two stages: debug_text picks the unit, extracts and rounds the fraction digits with integer
 * arithmetic alone, and Debug::fmt then pads and writes the result. Zeros past the ninth fraction
 * digit are passed on as a count, so the fixed head buffer suffices for any precision.
 */
#include "core/src/time/duration.h"

#include "core/src/fmt/num.h"

namespace kelp::core::time {

namespace detail {

// These are not constexpr, so an overflow during constant evaluation is a compile error instead of
// a panic.
void overflow_in_new(Location loc) { core::panicking::panic("overflow in Duration::new", loc); }
void overflow_adding(Location loc) { core::panicking::panic("overflow when adding durations", loc); }
void overflow_subtracting(Location loc) { core::panicking::panic("overflow when subtracting durations", loc); }
void overflow_multiplying(Location loc) {
    core::panicking::panic("overflow when multiplying duration by scalar", loc);
}
void divide_by_zero(Location loc) {
    core::panicking::panic("divide by zero error when dividing duration by scalar", loc);
}

namespace {

// Decimal digits of v at out; returns the count. u128 because rounding the largest duration up
// gives 2^64 seconds.
usize write_u128(u128 v, char* out) {
    // The largest u128 has 39 digits. They are written up against the end of the buffer, so the
    // count is the distance from the first digit to the end.
    char tmp[39];
    const char* d = fmt::num::write_decimal(v, tmp + sizeof tmp);
    usize n = static_cast<usize>(tmp + sizeof tmp - d);
    for (usize i = 0; i < n; ++i) out[i] = d[i];
    return n;
}

}  // namespace

DebugText debug_text(Duration d, Option<usize> precision, bool sign_plus) {
    u64 integer;
    u32 fraction;
    u32 divisor;
    ::kelp::str unit;
    if (d.as_secs() > 0) {
        integer = d.as_secs();
        fraction = d.subsec_nanos();
        // Place value of the first fraction digit: a tenth of the unit, in nanoseconds.
        divisor = 100'000'000;
        unit = "s";
    } else if (d.subsec_nanos() >= Duration::NANOS_PER_MILLI) {
        integer = d.subsec_nanos() / Duration::NANOS_PER_MILLI;
        fraction = d.subsec_nanos() % Duration::NANOS_PER_MILLI;
        divisor = 100'000;
        unit = "ms";
    } else if (d.subsec_nanos() >= Duration::NANOS_PER_MICRO) {
        integer = d.subsec_nanos() / Duration::NANOS_PER_MICRO;
        fraction = d.subsec_nanos() % Duration::NANOS_PER_MICRO;
        divisor = 100;
        unit = "\u00B5s";  // MICRO SIGN, not GREEK SMALL LETTER MU
    } else {
        // Zero also ends up here and prints as 0ns.
        integer = d.subsec_nanos();
        fraction = 0;
        divisor = 1;
        unit = "ns";
    }

    char digits[9] = {'0', '0', '0', '0', '0', '0', '0', '0', '0'};
    usize limit = precision.is_some() ? *precision : 9;
    if (limit > 9) limit = 9;
    usize emitted = 0;
    // Stops once the rest is zero, so without a precision trailing zeros are not emitted:
    // 1,500,000 ns gives 1.5ms.
    while (fraction > 0 && emitted < limit && divisor > 0) {
        digits[emitted++] = static_cast<char>('0' + fraction / divisor);
        fraction %= divisor;
        divisor /= 10;
    }

    u128 whole = integer;
    // Half up on the first dropped digit: 5 or more carries through the kept digits.
    if (fraction > 0 && fraction >= divisor * 5) {
        // Stays true if every kept digit was 9 or none was kept. 1.9996 s at precision 3 keeps 999
        // with 600,000 left against a divisor of 100,000, so it becomes 2.000s.
        bool carried_out = true;
        for (usize i = emitted; i-- > 0;) {
            if (digits[i] < '9') {
                ++digits[i];
                carried_out = false;
                break;
            }
            digits[i] = '0';
        }
        // The unit is already fixed, so 999.9996 ms at precision 3 prints as 1000.000ms.
        if (carried_out) ++whole;
    }

    DebugText out;
    usize n = 0;
    if (sign_plus) out.head[n++] = '+';
    n += write_u128(whole, out.head + n);
    // Digits beyond those emitted are still the initial '0', which pads 1.5 s at precision 3 to
    // 1.500s.
    usize shown = precision.is_some() ? (*precision < 9 ? *precision : 9) : emitted;
    out.zeros = precision.is_some() && *precision > 9 ? *precision - 9 : 0;
    if (shown > 0 || out.zeros > 0) {
        out.head[n++] = '.';
        for (usize i = 0; i < shown; ++i) out.head[n++] = digits[i];
    }
    out.head_len = n;
    out.unit = unit;
    return out;
}

}  // namespace detail

}  // namespace kelp::core::time

namespace kelp::core::fmt {

Result Debug<time::Duration>::fmt(const time::Duration& d, Formatter& f) {
    time::detail::DebugText t = time::detail::debug_text(d, f.precision(), f.sign_plus());
    // The unit's characters: the micro sign is one character in two bytes.
    usize chars = t.head_len + t.zeros + (t.unit.len() == 3 ? 2 : t.unit.len());
    usize pad = f.width().is_some() && *f.width() > chars ? *f.width() - chars : 0;
    usize before = 0;
    if (pad > 0) {
        Alignment a = f.align().unwrap_or(Alignment::Left);
        // An odd centre padding puts the extra fill character after the text.
        before = a == Alignment::Right ? pad : a == Alignment::Center ? pad / 2 : 0;
    }
    for (usize i = 0; i < before; ++i) KELP_TRY(f.write_char(f.fill()));
    KELP_TRY(f.write_str(::kelp::str::from_utf8_unchecked(t.head, t.head_len)));
    static constexpr char ZEROS[] = "0000000000000000000000000000000000000000000000000000000000000000";
    for (usize left = t.zeros; left > 0;) {
        // The - 1 leaves out the terminating NUL.
        usize n = left < sizeof ZEROS - 1 ? left : sizeof ZEROS - 1;
        KELP_TRY(f.write_str(::kelp::str::from_utf8_unchecked(ZEROS, n)));
        left -= n;
    }
    KELP_TRY(f.write_str(t.unit));
    for (usize i = before; i < pad; ++i) KELP_TRY(f.write_char(f.fill()));
    return Ok();
}

}  // namespace kelp::core::fmt
