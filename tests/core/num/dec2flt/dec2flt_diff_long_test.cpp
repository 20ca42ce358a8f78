// The full sweeps of float parsing: 10^6 random texts per type and 10^5 halfway neighbourhoods
// against glibc.
#include "parse_support.h"

using namespace parse_test;

namespace {

TEST(ParseDiffLong, RandomTextsMatchStrtod) {
    Rng rng{201};
    for (int i = 0; i < 1000000; ++i) ASSERT_TRUE(parses_like_glibc<f64>(random_text(rng)));
}

TEST(ParseDiffLong, RandomTextsMatchStrtof) {
    Rng rng{202};
    for (int i = 0; i < 1000000; ++i) ASSERT_TRUE(parses_like_glibc<f32>(random_text(rng, 40, -48)));
}

TEST(ParseDiffLong, HalfwayPointsMatchGlibc) {
    Rng rng{203};
    for (int i = 0; i < 100000; ++i) {
        for (const ::std::string& s : near_halfway_texts<f64>(rng)) ASSERT_TRUE(parses_like_glibc<f64>(s));
        for (const ::std::string& s : near_halfway_texts<f32>(rng)) ASSERT_TRUE(parses_like_glibc<f32>(s));
    }
}

}  // namespace
