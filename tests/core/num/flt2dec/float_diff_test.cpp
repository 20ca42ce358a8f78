// Our digits against independent references: libstdc++'s std::to_chars for the shortest digits,
// glibc's printf for the exact ones. The full 10^6-value sweeps are in
// float_diff_long_test.cpp; these samples keep the default suite to seconds.
#include "float_support.h"

using namespace float_test;

namespace {

TEST(FloatDiff, ShortestBoundaryValuesMatchToChars) {
    for (f64 v : boundary_values<f64>()) ASSERT_TRUE(shortest_matches_libstdcxx(v));
    for (f32 v : boundary_values<f32>()) ASSERT_TRUE(shortest_matches_libstdcxx(v));
}

// Includes the values where Grisu gives up and Dragon decides, and the exact ties between two
// shortest candidates (in the binade with a quarter unit), where we take the upper one.
TEST(FloatDiff, ShortestRandomBitsMatchToChars) {
    Rng rng{2021};
    int gave_up = 0;
    for (int i = 0; i < 100000; ++i) {
        f64 v = f64_from(rng() & 0x7FFFFFFFFFFFFFFFull);
        if (!(v > 0) || v - v != 0) continue;
        u8 buf[flt2dec::MAX_SIG_DIGITS];
        if (!grisu::format_shortest_opt(decoded(v), buf).is_some()) ++gave_up;
        ASSERT_TRUE(shortest_matches_libstdcxx(v));
    }
    EXPECT_GT(gave_up, 0);
    for (int i = 0; i < 100000; ++i) {
        f32 v = f32_from(static_cast<u32>(rng()) & 0x7FFFFFFFu);
        if (!(v > 0) || v - v != 0) continue;
        ASSERT_TRUE(shortest_matches_libstdcxx(v));
    }
    // Every tie of one binade: 2^50 + k/4 for odd k.
    for (u64 k = 1; k < 4000; k += 2) ASSERT_TRUE(shortest_matches_libstdcxx(1125899906842624.0 + static_cast<f64>(k) / 4));
}

// `{}` is std::to_chars's shortest fixed notation (but for the upper candidate of a tie), `{:?}`
// the same with ".0" when there is no point; through both the short and the padded paths. From
// 2^53 up to_chars prints the exact integer (as short as ours, whose digits end in zeros).
TEST(FloatDiff, DisplayAndDebugTextMatchToCharsFixed) {
    BufSink sink;
    Rng rng{9};
    for (int i = 0; i < 50000; ++i) {
        f64 v = i % 2 ? random_f64(rng) : f64_from(rng());
        if (v - v != 0 || v == 0 || ::std::abs(v) >= 9007199254740992.0) continue;
        char buf[400];
        auto r = ::std::to_chars(buf, buf + sizeof buf, v, ::std::chars_format::fixed);
        ::std::string want(buf, static_cast<usize>(r.ptr - buf));
        ::std::string got(format_with<kelp::core::fmt::Display>(sink, v));
        if (got != want) {
            ASSERT_TRUE(upper_of_exact_tie(ours_shortest(v), libstdcxx_shortest(v), ::std::abs(v))) << got << " vs " << want;
            continue;
        }
        ::std::string debug(format_with<kelp::core::fmt::Debug>(sink, v));
        ASSERT_EQ(debug, want.find('.') == ::std::string::npos ? want + ".0" : want);
        kelp::core::fmt::Formatter f(sink);
        f.set_width(Option<usize>(usize{2}));
        (void)kelp::core::fmt::Display<f64>::fmt(v, f);
        ASSERT_EQ(sink.take(), want);
    }
}

TEST(FloatDiff, ExactMatchesGlibcPrintf) {
    BufSink sink;
    Rng rng{5};
    for (int i = 0; i < 20000; ++i) {
        f64 v = random_f64(rng);
        ASSERT_TRUE(exact_matches_glibc(sink, v, static_cast<int>(rng.below(41))));
    }
    // Ties of every kind, with and without a digit before the rounding place.
    const f64 ties[] = {0.5, 1.5, 2.5, 0.25, 0.375, 0.125, 9.5, 1e22 + 0.0, 0.0625, 1125899906842624.25, 5e-324};
    for (f64 v : ties)
        for (int p = 0; p <= 40; ++p) {
            ASSERT_TRUE(exact_matches_glibc(sink, v, p));
            ASSERT_TRUE(exact_matches_glibc(sink, -v, p));
        }
    for (f64 v : boundary_values<f64>()) ASSERT_TRUE(exact_matches_glibc(sink, v, 17));
}

// Hundreds of digits: Dragon alone decides these (Grisu's error bound runs out after ~18).
TEST(FloatDiff, LongExactExpansionsMatchGlibcPrintf) {
    BufSink sink;
    Rng rng{6};
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(exact_matches_glibc(sink, random_f64(rng), static_cast<int>(rng.below(780))));
    ASSERT_TRUE(exact_matches_glibc(sink, 5e-324, 1074));
    ASSERT_TRUE(exact_matches_glibc(sink, ::std::numeric_limits<f64>::max(), 400));
}

}  // namespace
