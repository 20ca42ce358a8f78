// The text forms of f32 and f64 through the whole formatting path, every option in one table.
#include <cmath>
#include <limits>

#include "core/fmt/fmt_support.h"

using namespace kelp::prelude;

namespace {

using fmt_test::Case;
using fmt_test::check;
using fmt_test::text;

constexpr f64 INF = ::std::numeric_limits<f64>::infinity();
// The NaN row feeds this in with both signs and with the + flag, and expects the same unsigned
// text every time.
const f64 NaN = ::std::numeric_limits<f64>::quiet_NaN();
constexpr f64 F64_MAX = ::std::numeric_limits<f64>::max();

TEST(FloatForms, ShortestDisplayAndDebug) {
    const Case cases[] = {
        {KELP_FORMAT("{}", 1.0), "1"},
        {KELP_FORMAT("{:?}", 1.0), "1.0"},
        {KELP_FORMAT("{}", 1e20), "100000000000000000000"},
        {KELP_FORMAT("{:?}", 1e20), "100000000000000000000.0"},
        {KELP_FORMAT("{}", 1e-7), "0.0000001"},
        {KELP_FORMAT("{:?}", 1e-7), "0.0000001"},
        {KELP_FORMAT("{} {}", 0.1, 0.3), "0.1 0.3"},
        {KELP_FORMAT("{}", 0.1 + 0.2), "0.30000000000000004"},
        {KELP_FORMAT("{:?}", -1.5), "-1.5"},
        {KELP_FORMAT("{}", 123456.789), "123456.789"},
        {KELP_FORMAT("{}", 0.1f), "0.1"},
        {KELP_FORMAT("{:?}", 16777216.0f), "16777216.0"},
        {KELP_FORMAT("{}", ::std::numeric_limits<f32>::max()), "340282350000000000000000000000000000000"},
        {KELP_FORMAT("{:?}", 1e-45f), "0.000000000000000000000000000000000000000000001"},
    };
    check(cases, ::std::size(cases));
}

// The two forms treat the sign of zero differently: Display drops the minus of -0.0 and even
// writes +0 under the + flag, while Debug keeps it. For a nonzero value the sign comes from the
// value and not from the rounded digits, so -1e-10 to three places is -0.000. Zero padding also
// applies to infinity: width 6 leaves two zeros between the minus and inf.
TEST(FloatForms, NanInfinityAndZeros) {
    const Case cases[] = {
        {KELP_FORMAT("{} {:?} {:e} {:E} {:+} {:+?} {:.3}", NaN, NaN, NaN, NaN, NaN, -NaN, NaN), "NaN NaN NaN NaN NaN NaN NaN"},
        {KELP_FORMAT("{} {} {:+} {:?} {:e}", INF, -INF, INF, -INF, INF), "inf -inf +inf -inf inf"},
        {KELP_FORMAT("{} {:+} {:?} {:+?} {:e} {:E}", -0.0, -0.0, -0.0, -0.0, -0.0, -0.0), "0 +0 -0.0 -0.0 0e0 0E0"},
        {KELP_FORMAT("{} {:+} {:?} {:+?} {:e} {:E}", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0), "0 +0 0.0 +0.0 0e0 0E0"},
        {KELP_FORMAT("{:.3} {:.0} {:.2e} {:.0e} {:.3?}", 0.0, 0.0, 0.0, 0.0, -0.0), "0.000 0 0.00e0 0e0 -0.000"},
        {KELP_FORMAT("{:.3} {:.3?}", -1e-10, -1e-10), "-0.000 -0.000"},
        {KELP_FORMAT("{:>6}|{:<6}|{:^7}|{:06}", INF, -INF, NaN, -INF), "   inf|-inf  |  NaN  |-00inf"},
    };
    check(cases, ::std::size(cases));
}

// Without a precision the digits are the shortest ones; with one they come from the exact value,
// which is why 0.1 to 17 places ends in 6. Rounding can carry into the exponent: 9.96 to one place
// becomes 10.0, written 1.0e1.
TEST(FloatForms, Exponential) {
    const Case cases[] = {
        {KELP_FORMAT("{:e}", 1234.5), "1.2345e3"},
        {KELP_FORMAT("{:e}", 0.00012), "1.2e-4"},
        {KELP_FORMAT("{:E}", 1234.5), "1.2345E3"},
        {KELP_FORMAT("{:.2e}", 1234.5), "1.23e3"},
        {KELP_FORMAT("{:.0e}", 1234.5), "1e3"},
        {KELP_FORMAT("{:.3e}", 1.0), "1.000e0"},
        {KELP_FORMAT("{:e}", 1.0), "1e0"},
        {KELP_FORMAT("{:e}", 5e-324), "5e-324"},
        {KELP_FORMAT("{:E}", F64_MAX), "1.7976931348623157E308"},
        {KELP_FORMAT("{:.17e}", 0.1), "1.00000000000000006e-1"},
        {KELP_FORMAT("{:.0e}", 2.5), "2e0"},
        {KELP_FORMAT("{:.0e}", 3.5), "4e0"},
        {KELP_FORMAT("{:.1e}", 9.96), "1.0e1"},
        {KELP_FORMAT("{:+e}", 2.0), "+2e0"},
        {KELP_FORMAT("{:e}", 1.5f), "1.5e0"},
        {KELP_FORMAT("{:.10e}", 1.5f), "1.5000000000e0"},
    };
    check(cases, ::std::size(cases));
}

// Ties round to even, also when no digit survives: 0.5 to zero places is 0.
TEST(FloatForms, ExactFixedRoundsCorrectly) {
    // A tie exists only where the binary value lies exactly halfway, as 0.25, 0.375 and 2.5 do.
    // The others follow the stored value: 0.05 is held slightly above its literal and rounds up to
    // 0.1, while 1.005 and 0.95f are held slightly below and round down.
    const Case cases[] = {
        {KELP_FORMAT("{:.1}", 0.25), "0.2"},
        {KELP_FORMAT("{:.2}", 0.375), "0.38"},
        {KELP_FORMAT("{:.0} {:.0} {:.0}", 2.5, 1.5, 3.5), "2 2 4"},
        {KELP_FORMAT("{:.0} {:.0} {:.0?}", 0.5, -0.5, -0.5), "0 -0 -0"},
        {KELP_FORMAT("{:.0} {:.0}", 0.51, 9.5), "1 10"},
        {KELP_FORMAT("{:.2}", 0.125), "0.12"},
        {KELP_FORMAT("{:.5}", 0.5), "0.50000"},
        {KELP_FORMAT("{:.3}", 1.0), "1.000"},
        {KELP_FORMAT("{:.3}", 1e-10), "0.000"},
        {KELP_FORMAT("{:.1}", 0.05), "0.1"},
        {KELP_FORMAT("{:.20}", 0.1), "0.10000000000000000555"},
        {KELP_FORMAT("{:.3}", 1e21), "1000000000000000000000.000"},
        {KELP_FORMAT("{:.2}", 1.005), "1.00"},
        {KELP_FORMAT("{:.1}", 0.95f), "0.9"},
        {KELP_FORMAT("{:.10}", 0.1f), "0.1000000015"},
    };
    check(cases, ::std::size(cases));
}

// Width is a minimum, so 12345.5 ignores a width of 3. Numbers go to the right by default, and
// centring puts the odd fill character last: +2.5e1 in width 9 has three to place, one before and
// two after. 1$ and 2$ take width and precision from arguments by index; .* takes the precision
// from the argument just before the value.
TEST(FloatForms, WidthFillAlignmentAndZeroPadding) {
    const Case cases[] = {
        {KELP_FORMAT("{:08}", -1.5), "-00001.5"},
        {KELP_FORMAT("{:*^8}", 1.5), "**1.5***"},
        {KELP_FORMAT("{:8}", 1.5), "     1.5"},
        {KELP_FORMAT("{:<8}|", 1.5), "1.5     |"},
        {KELP_FORMAT("{:+08.2}", 3.14159), "+0003.14"},
        {KELP_FORMAT("{:010e}", -1234.5), "-01.2345e3"},
        {KELP_FORMAT("{:>12E}", 1234.5), "    1.2345E3"},
        {KELP_FORMAT("{:#}", 1.5), "1.5"},
        {KELP_FORMAT("{:#?}", 2.0), "2.0"},
        {KELP_FORMAT("{:3}", 12345.5), "12345.5"},
        {KELP_FORMAT("{:ä>6?}", 0.5f), "äää0.5"},
        {KELP_FORMAT("{:-^+9.1e}", 25.0), "-+2.5e1--"},
        {KELP_FORMAT("{:1$.2$}", 2.5, usize{8}, usize{3}), "   2.500"},
        {KELP_FORMAT("{:.*}", usize{1}, 0.25), "0.2"},
    };
    check(cases, ::std::size(cases));
}

// A precision as large as the digit buffer or beyond: digits end with the exact expansion and zeros
// fill the rest, in one run instead of character by character.
TEST(FloatForms, HugePrecisions) {
    ::std::string s = text(KELP_FORMAT("{:.1074}", 5e-324));
    // 5e-324 is stored as 2^-1074, whose exact expansion has 1074 decimal places; with the leading
    // "0." that makes 1076 characters.
    ASSERT_EQ(s.size(), 1076u);
    EXPECT_EQ(s.substr(0, 12), "0.0000000000");
    // The first nonzero digit is the 324th decimal place, at index 2 + 323 = 325.
    EXPECT_EQ(s.substr(325, 10), "4940656458");
    EXPECT_EQ(s.substr(s.size() - 4), "5625");
    s = text(KELP_FORMAT("{:.40000}", 0.5));
    EXPECT_EQ(s.size(), 40002u);
    EXPECT_EQ(s.substr(0, 3), "0.5");
    EXPECT_EQ(s.find_first_not_of('0', 3), ::std::string::npos);
    s = text(KELP_FORMAT("{:.40000e}", 1.0));
    // Two characters for "1.", 40000 zeros and two for "e0".
    EXPECT_EQ(s.size(), 40004u);
    EXPECT_EQ(s.substr(s.size() - 3), "0e0");
    // Largest precision taken from an argument: all digits, no wrap to zero digits.
    fmt_test::Sink sink;
    // The precision asks for more zeros than could ever be written, so the failing sink is what
    // ends the call: it accepts four writes and refuses the fifth.
    sink.fail_at = 5;
    EXPECT_TRUE(kelp::core::fmt::write(sink, KELP_FORMAT_ARGS("{:.*e}", ~usize{0}, 1.0)).is_err());
    EXPECT_EQ(sink.out.substr(0, 2), "1.");
    // "1." and one chunk of 64 zeros make 66 characters, so a longer text shows that the zeros
    // went on past the first chunk.
    EXPECT_GT(sink.out.size(), 66u);
    EXPECT_EQ(sink.out.find_first_not_of('0', 2), ::std::string::npos);
}

TEST(FloatForms, LargestAndSmallest) {
    ::std::string max = text(KELP_FORMAT("{}", F64_MAX));
    EXPECT_EQ(max.size(), 309u);
    EXPECT_EQ(max.substr(0, 17), "17976931348623157");
    // Past the 17 shortest digits Display fills with zeros and does not continue the exact
    // expansion.
    EXPECT_EQ(max.find_first_not_of('0', 17), ::std::string::npos);
    ::std::string min = text(KELP_FORMAT("{}", 5e-324));
    EXPECT_EQ(min, "0." + ::std::string(323, '0') + "5");
    EXPECT_EQ(text(KELP_FORMAT("{:?}", F64_MAX)), max + ".0");
}

TEST(FloatForms, SinkErrorsPassThrough) {
    // The text is five spaces and 1.234e3. It must take at least four sink calls, since a fail_at
    // beyond the last call would never fire and the write would succeed.
    for (int fail_at = 1; fail_at <= 4; ++fail_at) {
        fmt_test::Sink sink;
        sink.fail_at = fail_at;
        EXPECT_TRUE(kelp::core::fmt::write(sink, KELP_FORMAT_ARGS("{:>12.3e}", 1234.5)).is_err()) << fail_at;
    }
}

}  // namespace
