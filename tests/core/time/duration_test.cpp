/*
 * Checks a time span held as whole seconds plus nanoseconds below one billion: construction,
 * arithmetic, and debug text. Arithmetic is tested in three forms that differ only at the limits:
 * checked calls give None, saturating ones clamp, and operators panic with a fixed text. Debug
 * text is tested twice, first on the pieces the formatting helper returns, joined by a local
 * function, then through the format macro, where width, fill and alignment also apply.
 */
#include <string>

#include "alloc/src/fmt/fmt.h"
#include "core/src/time/time.h"
#include "support/support.h"

using namespace kelp::prelude;
using kelp::Duration;

namespace {

constexpr u64 U64_MAX = ~u64{0};

::std::string render(Duration d, Option<usize> precision = None, bool plus = false) {
    // The digits arrive in pieces: head holds the leading text, zeros is only a count of padding
    // digits, and the unit follows. Joining them in this order gives the full text without padding
    // to a width.
    auto t = kelp::core::time::detail::debug_text(d, precision, plus);
    return ::std::string(t.head, t.head_len) + ::std::string(t.zeros, '0') + ::std::string(t.unit.view());
}

TEST(Duration, NewCarriesNanosecondsIntoSeconds) {
    // The 2,500,000,000 ns carry 2 into the seconds, giving 3 s and 500,000,000 ns. Being
    // constexpr, the carry is checked at compile time.
    constexpr Duration d = Duration::new_(1, 2'500'000'000u);
    static_assert(d.as_secs() == 3 && d.subsec_nanos() == 500'000'000);
    EXPECT_EQ(Duration::new_(U64_MAX, 999'999'999), Duration::MAX);
    EXPECT_EQ(Duration::from_millis(1999), Duration::new_(1, 999'000'000));
    EXPECT_EQ(Duration::from_micros(3'000'007), Duration::new_(3, 7'000));
    // The largest u64 count of nanoseconds splits into quotient and remainder by one billion, so
    // this constructor has no overflow case.
    EXPECT_EQ(Duration::from_nanos(U64_MAX), Duration::new_(18'446'744'073, 709'551'615));
    Duration x = Duration::new_(2, 345'678'901);
    // Sub-second getters truncate and leave out the whole seconds: 345.678901 ms reads as 345,
    // whereas as_millis below includes the 2 s and gives 2345.
    EXPECT_EQ(x.subsec_millis(), 345u);
    EXPECT_EQ(x.subsec_micros(), 345'678u);
    EXPECT_EQ(x.as_millis(), u128{2345});
    EXPECT_EQ(x.as_micros(), u128{2'345'678});
    EXPECT_EQ(x.as_nanos(), u128{2'345'678'901});
    EXPECT_DOUBLE_EQ(x.as_secs_f64(), 2.345678901);
    // The total needs u128, as the seconds alone already fill a u64.
    EXPECT_EQ(Duration::MAX.as_nanos(), u128{U64_MAX} * 1'000'000'000 + 999'999'999);
    EXPECT_TRUE(Duration::ZERO.is_zero());
    // Seconds decide the order first, so 5 ns against 0 ns does not matter here; the next line
    // ties on seconds and falls to the nanoseconds.
    EXPECT_LT(Duration::new_(1, 5), Duration::new_(2, 0));
    EXPECT_LT(Duration::new_(1, 5), Duration::new_(1, 6));
}

TEST(Duration, CheckedArithmeticAtTheExtremes) {
    const Duration ns = Duration::from_nanos(1);
    EXPECT_EQ(Duration::MAX.checked_add(ns), None);
    // The nanoseconds sum to 999,999,999, one short of a carry, so the seconds stay at their
    // maximum and the result still fits.
    EXPECT_EQ(Duration::new_(U64_MAX, 0).checked_add(Duration::new_(0, 999'999'999)), Some(Duration::MAX));
    EXPECT_EQ(Duration::ZERO.checked_sub(ns), None);
    // Subtracting 1 ns from 0 ns borrows a second: 1,000,000,000 - 1 leaves 999,999,999.
    EXPECT_EQ(Duration::new_(1, 0).checked_sub(ns), Some(Duration::new_(0, 999'999'999)));
    EXPECT_EQ(Duration::new_(0, 5).checked_sub(Duration::new_(0, 6)), None);  // borrow without seconds
    // 500,000,000 * 3 is 1,500,000,000 ns, so one second carries: 1 * 3 + 1 = 4.
    EXPECT_EQ(Duration::new_(1, 500'000'000).checked_mul(3), Some(Duration::new_(4, 500'000'000)));
    // Half the maximum plus one is 2^63, and doubling it gives 2^64, the first value that no
    // longer fits.
    EXPECT_EQ(Duration::new_(U64_MAX / 2 + 1, 0).checked_mul(2), None);
    EXPECT_EQ(Duration::new_(U64_MAX, 0).checked_mul(1), Some(Duration::new_(U64_MAX, 0)));
    // The nanosecond carry alone overflows the seconds.
    EXPECT_EQ(Duration::new_(U64_MAX, 600'000'000).checked_mul(2), None);
    EXPECT_EQ(Duration::new_(5, 0).checked_div(2), Some(Duration::new_(2, 500'000'000)));
    EXPECT_EQ(Duration::new_(1, 0).checked_div(3), Some(Duration::new_(0, 333'333'333)));
    // 1,000,000,002 ns / 3: dividing the carried second apart from the nanoseconds would lose one.
    EXPECT_EQ(Duration::new_(1, 2).checked_div(3), Some(Duration::new_(0, 333'333'334)));
    // 5497 / 251 is 21 with 226 s left over; 226,558,138,885 ns / 251 then truncates to
    // 902,622,067.
    EXPECT_EQ(Duration::new_(5497, 558'138'885) / 251, Duration::new_(21, 902'622'067));
    // 2^64 - 1 divides exactly by 2^32 - 1, giving 2^32 + 1 seconds; the 999,999,999 ns are fewer
    // than the divisor and vanish.
    EXPECT_EQ(Duration::MAX.checked_div(u32(-1)), Some(Duration::new_(4'294'967'297, 0)));
    EXPECT_EQ(Duration::new_(1, 0).checked_div(0), None);
    EXPECT_EQ(Duration::MAX.saturating_add(ns), Duration::MAX);
    EXPECT_EQ(ns.saturating_sub(Duration::new_(1, 0)), Duration::ZERO);
    EXPECT_EQ(Duration::MAX.saturating_mul(2), Duration::MAX);
}

TEST(Duration, Operators) {
    Duration d = Duration::new_(1, 600'000'000) + Duration::new_(0, 700'000'000);
    EXPECT_EQ(d, Duration::new_(2, 300'000'000));
    // 300,000,000 - 400,000,000 needs a borrow, so the seconds drop from 2 to 1. Each step below
    // starts from the value the previous one left in d.
    d -= Duration::new_(0, 400'000'000);
    EXPECT_EQ(d, Duration::new_(1, 900'000'000));
    d *= 2;
    EXPECT_EQ(d, Duration::new_(3, 800'000'000));
    // The scalar may also stand on the left.
    EXPECT_EQ(3u * Duration::new_(1, 500'000'000), Duration::new_(4, 500'000'000));
    d /= 4;
    EXPECT_EQ(d, Duration::new_(0, 950'000'000));
}

TEST(Duration, OperatorsPanicWithFixedTexts) {
    // The seconds are already at their maximum, so the single second carried from the nanoseconds
    // overflows.
    EXPECT_PANIC((void)Duration::new_(U64_MAX, 1'000'000'000u), "overflow in Duration::new");
    EXPECT_PANIC((void)(Duration::MAX + Duration::from_nanos(1)), "overflow when adding durations");
    EXPECT_PANIC((void)(Duration::ZERO - Duration::from_nanos(1)), "overflow when subtracting durations");
    EXPECT_PANIC((void)(Duration::MAX * 2), "overflow when multiplying duration by scalar");
    EXPECT_PANIC((void)(Duration::MAX / 0), "divide by zero error when dividing duration by scalar");
}

// A precision of None prints just the fraction digits needed, dropping trailing zeros; Some(n)
// prints exactly n.
struct DebugCase {
    Duration d;
    Option<usize> precision;
    bool plus;
    const char* expected;
};

TEST(Duration, DebugPicksTheUnitAndRoundsHalfUp) {
    // The unit is the largest whose integer part is not zero, chosen before rounding, so 999,999
    // ns stays in microseconds and a carry can yield 1000.00ms. Ties go up: 1.005 s at two digits
    // gives 1.01, where rounding to even would give 1.00.
    const DebugCase cases[] = {
        {Duration::new_(1, 500'000'000), None, false, "1.5s"},
        {Duration::from_nanos(1'000'000'000), None, false, "1s"},
        {Duration::from_nanos(1), None, false, "1ns"},
        {Duration::from_nanos(1'500), None, false, "1.5\u00B5s"},
        {Duration::from_nanos(1'000'000), None, false, "1ms"},
        {Duration::ZERO, None, false, "0ns"},
        {Duration::from_nanos(999), None, false, "999ns"},
        {Duration::from_nanos(1'000), None, false, "1\u00B5s"},
        {Duration::from_nanos(999'999), None, false, "999.999\u00B5s"},
        {Duration::from_nanos(1'000'001), None, false, "1.000001ms"},
        {Duration::new_(1, 1), None, false, "1.000000001s"},
        {Duration::new_(0, 999'999'999), None, false, "999.999999ms"},
        {Duration::MAX, None, false, "18446744073709551615.999999999s"},
        // A precision rounds; the carry may reach the integer part.
        {Duration::from_millis(1999), Some(usize{2}), false, "2.00s"},
        {Duration::from_millis(1004), Some(usize{2}), false, "1.00s"},
        {Duration::from_millis(1005), Some(usize{2}), false, "1.01s"},
        {Duration::from_millis(1600), Some(usize{0}), false, "2s"},
        {Duration::from_millis(1400), Some(usize{0}), false, "1s"},
        {Duration::from_millis(1500), Some(usize{0}), false, "2s"},
        {Duration::from_millis(1500), Some(usize{12}), false, "1.500000000000s"},
        {Duration::new_(1, 0), Some(usize{3}), false, "1.000s"},
        {Duration::from_nanos(7), Some(usize{2}), false, "7.00ns"},
        {Duration::from_nanos(1'999'500), Some(usize{3}), false, "2.000ms"},
        {Duration::from_nanos(9'999'950), Some(usize{4}), false, "10.0000ms"},
        {Duration::from_nanos(1'234'567), Some(usize{3}), false, "1.235ms"},
        {Duration::from_nanos(999'999'999), Some(usize{2}), false, "1000.00ms"},  // stays in ms
        {Duration::new_(1, 999'999'999), Some(usize{9}), false, "1.999999999s"},
        {Duration::new_(1, 999'999'999), Some(usize{8}), false, "2.00000000s"},
        // Rounding the largest duration up needs one more integer digit.
        {Duration::MAX, Some(usize{0}), false, "18446744073709551616s"},
        {Duration::from_millis(3), None, true, "+3ms"},
        {Duration::ZERO, None, true, "+0ns"},
    };
    // In the failure message, a precision of -1 stands for None.
    for (const DebugCase& c : cases) {
        EXPECT_EQ(render(c.d, c.precision, c.plus), c.expected)
            << c.d.as_secs() << "s " << c.d.subsec_nanos() << "ns precision "
            << (c.precision ? static_cast<int>(*c.precision) : -1);
    }
}

}  // namespace

namespace {

// Padding counts characters, not bytes: 1.5µs has 5 characters in 6 bytes, so width 8 adds 3
// spaces, on the right by default. Centring 1s in 9 leaves 7 fill characters, and the odd one goes
// right.
TEST(Duration, DebugThroughTheFormatter) {
    EXPECT_EQ(KELP_FORMAT("{:?} {:.2?} {:?}", Duration::from_nanos(1500), Duration::from_millis(1999), Duration::new_(1, 0)),
              str("1.5\u00B5s 2.00s 1s"));
    EXPECT_EQ(KELP_FORMAT("{:+?}|{:.0?}|{:.12?}", Duration::from_millis(3), Duration::from_millis(1600),
                          Duration::from_millis(1500)),
              str("+3ms|2s|1.500000000000s"));
    // Width counts the micro sign as one character.
    EXPECT_EQ(KELP_FORMAT("[{:8?}][{:>8?}][{:*^9?}]", Duration::from_nanos(1500), Duration::from_millis(2),
                          Duration::from_secs(1)),
              str("[1.5\u00B5s   ][     2ms][***1s****]"));
    // The length is 2 for the leading "0.", 70 zeros and 2 for the unit, so a precision far beyond
    // nanoseconds is padded in full.
    EXPECT_EQ(KELP_FORMAT("{:.70?}", Duration::ZERO).len(), 74u);
}

}  // namespace
