// parse<f64> and parse<f32>: the texts, signs, specials and errors; exactness at the edges of the
// range and for very long inputs; round trips of everything the formatter prints.
#include "parse_support.h"

using namespace parse_test;
using kelp::core::num::FloatErrorKind;
using kelp::core::str::parse;

namespace {

constexpr f64 INF = ::std::numeric_limits<f64>::infinity();

::std::string shown(const ::kelp::Result<f64, kelp::core::num::ParseFloatError>& r) {
    if (r.is_err()) return r.error().kind() == FloatErrorKind::Empty ? "Empty" : "Invalid";
    // %a shows the value without rounding and keeps the sign of zero, so one string comparison
    // tells -0 from 0. The longest finite text, such as -0x1.fffffffffffffp+1023, has 24
    // characters and fits with its terminator.
    char buf[40];
    ::std::snprintf(buf, sizeof buf, "%a", r.value());
    return buf;
}

TEST(ParseF64, TextsSignsAndSpecials) {
    struct Case {
        const char* in;
        const char* out;  // %a of the value, or the error kind
    };
    // 0x10 and nan(1) are refused although strtod takes both. The last three cases sit just above
    // 2^53, where f64 steps by 2: 9007199254740993 is 2^53 + 1, a tie that goes down to the even
    // 2^53; a 1 far behind the point breaks it upward; 9007199254740995 is 2^53 + 3, a tie that
    // goes up to 2^53 + 4. The texts 2.2250738585072011e-308 and 2.2250738585072012e-308 fall on
    // either side of the border between the largest subnormal and the smallest normal.
    const Case cases[] = {
        {"", "Empty"},
        {"+", "Invalid"},
        {"-", "Invalid"},
        {".", "Invalid"},
        {"--1", "Invalid"},
        {"1 ", "Invalid"},
        {"0x10", "Invalid"},
        {"in", "Invalid"},
        {"infinit", "Invalid"},
        {"nan(1)", "Invalid"},
        {"1", "0x1p+0"},
        {"-1.5", "-0x1.8p+0"},
        {"+.5", "0x1p-1"},
        {"1.", "0x1p+0"},
        {"-0", "-0x0p+0"},
        {"-0.0e-999", "-0x0p+0"},
        {"00000000000000000000000000001", "0x1p+0"},
        {"1e23", "0x1.52d02c7e14af6p+76"},
        {"inf", "inf"},
        {"-INF", "-inf"},
        {"Infinity", "inf"},
        {"-iNfInItY", "-inf"},
        {"NaN", "nan"},
        {"-nan", "-nan"},
        // Mended: digits that are all zero are zero, whatever the exponent.
        {"0e100000000000000000", "0x0p+0"},
        {"-0.000e99999999999999999999", "-0x0p+0"},
        {"1e100000000000000000", "inf"},
        {"-1e-100000000000000000", "-0x0p+0"},
        {"1e309", "inf"},
        {"1e-400", "0x0p+0"},
        {"1.7976931348623157e308", "0x1.fffffffffffffp+1023"},
        {"1.7976931348623158e308", "0x1.fffffffffffffp+1023"},
        {"1.797693134862315807937289714054e308", "inf"},  // above max + half ulp
        {"1.797693134862315807937289714053e308", "0x1.fffffffffffffp+1023"},
        {"2.2250738585072011e-308", "0x0.fffffffffffffp-1022"},
        {"2.2250738585072012e-308", "0x1p-1022"},
        {"4.9406564584124654e-324", "0x0.0000000000001p-1022"},
        {"2.47032822920623272e-324", "0x0p+0"},               // just below half the smallest
        {"2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828234772285886546332835517796989819938739800539093906315035659515570226392290858392449105184435931802849936536152500319370457678249219365623669863658480757001585769269903706311928279558551332927834338409351978015531246597263579574622766465272827220056374006485499977096599470454020828166226237857393450736339007967761930577506740176324673600968951340535537458516661134223766678604162159680461914467291840300530057530849048765391711386591646239524912623653881879636239373280423891018672348497668235089863388587925628302755995657524455507255189313690836254779186948667994968324049705821028513185451396213837722826145437693412532098591327667236328125e-324",
         "0x0p+0"},  // exactly half: ties to even (zero)
        {"2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828234772285886546332835517796989819938739800539093906315035659515570226392290858392449105184435931802849936536152500319370457678249219365623669863658480757001585769269903706311928279558551332927834338409351978015531246597263579574622766465272827220056374006485499977096599470454020828166226237857393450736339007967761930577506740176324673600968951340535537458516661134223766678604162159680461914467291840300530057530849048765391711386591646239524912623653881879636239373280423891018672348497668235089863388587925628302755995657524455507255189313690836254779186948667994968324049705821028513185451396213837722826145437693412532098591327667236328125000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001e-324",
         "0x0.0000000000001p-1022"},  // a 1 beyond the first 768 digits decides
        {"9007199254740993", "0x1p+53"},
        {"9007199254740993.0000000000000000000000000000001", "0x1.0000000000001p+53"},
        {"9007199254740995", "0x1.0000000000002p+53"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(parse<f64>(str::from_c_str(c.in))), c.out) << c.in;
    // The sign goes on last: negative zero and negative NaN keep it.
    EXPECT_TRUE(::std::signbit(parse<f64>("-0").value()));
    EXPECT_TRUE(::std::signbit(parse<f64>("-nan").value()));
    EXPECT_TRUE(::std::isnan(parse<f32>("nan").value()));
    EXPECT_EQ(parse<f32>("-inf").value(), -::std::numeric_limits<f32>::infinity());
    // The largest f32 is about 3.40282347e38 and overflow starts half a step above it, near
    // 3.40282357e38. This text therefore rounds to the maximum, and the next one, a single digit
    // higher, to infinity.
    EXPECT_EQ(parse<f32>("3.4028235e38").value(), ::std::numeric_limits<f32>::max());
    EXPECT_EQ(parse<f32>("3.4028236e38").value(), ::std::numeric_limits<f32>::infinity());
    // Half the smallest f32 subnormal is about 7e-46. 1e-46 lies below that and becomes zero;
    // 1.4e-45 is nearest to the subnormal itself.
    EXPECT_EQ(parse<f32>("1e-46").value(), 0.0f);
    EXPECT_EQ(parse<f32>("1.4e-45").value(), ::std::numeric_limits<f32>::denorm_min());
    EXPECT_EQ(parse<f32>("16777217").value(), 16777216.0f);  // f32's own arithmetic: no double rounding
    EXPECT_EQ(parse<f32>("0.1").value(), 0.1f);
    EXPECT_EQ(parse<f32>("").error().kind(), FloatErrorKind::Empty);
    EXPECT_EQ(parse<f32>("1e").error().kind(), FloatErrorKind::Invalid);
}

// Every text the formatter prints reads back: shortest forms to the same value, exact forms to the
// value glibc reads from them.
TEST(ParseF64, FormattedTextRoundTrips) {
    BufSink sink;
    Rng rng{33};
    for (int i = 0; i < 20000; ++i) {
        // When i is a multiple of 3, v is built from raw random bits, so it can be an infinity or
        // a NaN.
        f64 v = i % 3 ? random_f64(rng) : f64_from(rng());
        // v - v is 0 for a finite value and NaN for an infinity or a NaN. NaN != 0 holds, so those
        // are skipped here and tested after the loop.
        if (v - v != 0) continue;
        ::std::string forms[] = {::std::string(format_with<kelp::core::fmt::Display>(sink, v)),
                                 ::std::string(format_with<kelp::core::fmt::Debug>(sink, v)),
                                 ::std::string(format_with<kelp::core::fmt::LowerExp>(sink, v))};
        for (const ::std::string& t : forms) {
            auto r = parse<f64>(str::from_utf8_unchecked(t.data(), t.size()));
            ASSERT_TRUE(r.is_ok()) << t;
            // Bits are compared, not values, because -0.0 == 0.0 would hide a lost sign.
            ASSERT_EQ(bits_of(r.value()), bits_of(v)) << t;
        }
        // A precision of 0 to 29 digits can round v, so these texts need not read back as v. What
        // must hold is that glibc reads the same text as the same bits.
        usize p = rng.below(30);
        ::std::string e(format_with<kelp::core::fmt::LowerExp>(sink, v, Option<usize>(p)));
        ASSERT_TRUE(parses_like_glibc<f64>(e));
        ::std::string f(format_with<kelp::core::fmt::Display>(sink, v, Option<usize>(p)));
        ASSERT_TRUE(parses_like_glibc<f64>(f));
    }
    for (f64 v : {5e-324, -0.0, INF, -INF, ::std::numeric_limits<f64>::max()}) {
        ::std::string t(format_with<kelp::core::fmt::Debug>(sink, v));
        ASSERT_EQ(bits_of(parse<f64>(view(t)).value()), bits_of(v)) << t;
    }
    ::std::string nan(format_with<kelp::core::fmt::Display>(sink, ::std::numeric_limits<f64>::quiet_NaN()));
    // A NaN equals nothing, itself included, so an equality check would fail here.
    EXPECT_TRUE(::std::isnan(parse<f64>(view(nan)).value()));
    // The 1,076 characters `{:.1074}` prints for the smallest subnormal.
    ::std::string all(format_with<kelp::core::fmt::Display>(sink, 5e-324, Option<usize>(1074)));
    // The value is 2^-1074, whose expansion ends exactly at the 1074th decimal. With the leading 0
    // and the point that makes 1076 characters, and nothing is rounded away.
    ASSERT_EQ(all.size(), 1076u);
    EXPECT_EQ(parse<f64>(view(all)).value(), 5e-324);
    Rng rng32{34};
    for (int i = 0; i < 20000; ++i) {
        // The low 32 bits of the draw become the f32, so subnormals and both signs can turn up.
        f32 v = f32_from(static_cast<u32>(rng32()));
        if (v - v != 0) continue;
        ::std::string t(format_with<kelp::core::fmt::Debug>(sink, v));
        ASSERT_EQ(bits_of(parse<f32>(view(t)).value()), bits_of(v)) << t;
        ::std::string e(format_with<kelp::core::fmt::LowerExp>(sink, v));
        ASSERT_EQ(bits_of(parse<f32>(view(e)).value()), bits_of(v)) << e;
    }
}

// Time and correctness do not depend on length: hundreds of digits, digits before and after the
// point, and exponents that move the point far away.
TEST(ParseF64, LongInputs) {
    Rng rng{35};
    for (int i = 0; i < 300; ++i) {
        ::std::string s;
        usize n = 100 + rng.below(1500);
        for (usize k = 0; k < n; ++k) s += static_cast<char>('0' + rng.below(10));
        // The index is below n, so the point may come first but at least one digit follows it.
        s.insert(rng.below(n), ".");
        // The point lies near n / 2 on average, and the exponent takes that off again. With n =
        // 1000 and the point at 500, the exponent runs from -850 to -151 and the value from about
        // 10^-350 to 10^349, past both ends of f64. The casts to int come before the subtractions,
        // which would wrap in an unsigned type.
        s += "e" + ::std::to_string(static_cast<int>(rng.below(700)) - 350 - static_cast<int>(n / 2));
        ASSERT_TRUE(parses_like_glibc<f64>(s));
        ASSERT_TRUE(parses_like_glibc<f32>(s));
    }
    // 0.000...0001 with many zeros, and 1000...0 with many zeros and a point.
    EXPECT_EQ(parse<f64>(view("0." + ::std::string(400, '0') + "1e400")).value(), 0.1);
    // 10^500 alone is far beyond f64, so the exponent has to be counted in before the range is
    // judged; together they make exactly 1.
    EXPECT_EQ(parse<f64>(view("1" + ::std::string(500, '0') + ".000e-500")).value(), 1.0);
    // A hundred thousand zeros leave nothing for the exponent to scale, so the result is zero.
    EXPECT_EQ(parse<f64>(view("." + ::std::string(100000, '0') + "e100000")).value(), 0.0);
}

}  // namespace
