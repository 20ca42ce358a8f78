// Parsing against glibc's strtod/strtof on random texts and on the halfway points. The 10^6-text
// sweeps are in dec2flt_diff_long_test.cpp.
#include "parse_support.h"

using namespace parse_test;

namespace {

TEST(ParseDiff, RandomTextsMatchStrtodAndStrtof) {
    Rng rng{101};
    for (int i = 0; i < 50000; ++i) {
        ::std::string s = random_text(rng);
        ASSERT_TRUE(parses_like_glibc<f64>(s));
        ASSERT_TRUE(parses_like_glibc<f32>(s));
    }
    // The default exponents span f64's range and leave most texts too large or too small for f32,
    // so this loop draws magnitudes from -48 to 40, just past both ends of f32's range.
    for (int i = 0; i < 20000; ++i) ASSERT_TRUE(parses_like_glibc<f32>(random_text(rng, 40, -48)));
}

TEST(ParseDiff, HalfwayPointsMatchStrtodAndStrtof) {
    Rng rng{102};
    for (int i = 0; i < 3000; ++i) {
        for (const ::std::string& s : near_halfway_texts<f64>(rng)) ASSERT_TRUE(parses_like_glibc<f64>(s));
        for (const ::std::string& s : near_halfway_texts<f32>(rng)) ASSERT_TRUE(parses_like_glibc<f32>(s));
    }
    // The subnormal and overflow edges.
    for (f64 b : {0.0, 5e-324, 1e-323, 2.2250738585072009e-308, 2.2250738585072014e-308, 1.7976931348623155e308}) {
        ::std::string h = halfway_text(b);
        ASSERT_TRUE(parses_like_glibc<f64>(h));
        for (int d = 1; d < 40; ++d) ASSERT_TRUE(parses_like_glibc<f64>(halfway_text(b, d)));
    }
    ::std::string above_max = halfway_text(::std::numeric_limits<f64>::max());
    // The float after the maximum would be infinity, so halfway_text takes 2^1024 as the upper
    // neighbour. This is the exact tie at which overflow starts.
    ASSERT_TRUE(parses_like_glibc<f64>(above_max));
}

}  // namespace
