// The full sweeps: 10^6 random bit patterns per type against std::to_chars,
// 10^6 exact conversions against glibc's printf, and Grisu against Dragon.
#include "float_support.h"

using namespace float_test;

namespace {

constexpr int N = 1000000;

TEST(FloatDiffLong, ShortestF64MatchesToChars) {
    Rng rng{11};
    for (int i = 0; i < N; ++i) {
        f64 v = f64_from(rng() & 0x7FFFFFFFFFFFFFFFull);
        // The mask clears the sign bit, so what remains to skip is zero and NaN, which fail v > 0,
        // and infinity, where v - v is NaN and so differs from 0.
        if (!(v > 0) || v - v != 0) continue;
        ASSERT_TRUE(shortest_matches_libstdcxx(v));
    }
}

TEST(FloatDiffLong, ShortestF32MatchesToChars) {
    Rng rng{12};
    for (int i = 0; i < N; ++i) {
        f32 v = f32_from(static_cast<u32>(rng()) & 0x7FFFFFFFu);
        if (!(v > 0) || v - v != 0) continue;
        ASSERT_TRUE(shortest_matches_libstdcxx(v));
    }
}

TEST(FloatDiffLong, ExactMatchesGlibcPrintf) {
    BufSink sink;
    Rng rng{14};
    // below(41) gives precisions 0 to 40.
    for (int i = 0; i < N; ++i) ASSERT_TRUE(exact_matches_glibc(sink, random_f64(rng), static_cast<int>(rng.below(41))));
}

TEST(FloatDiffLong, GrisuAgreesWithDragon) {
    Rng rng{15};
    u8 a[1024], b[1024];
    for (int i = 0; i < N; ++i) {
        f64 v = ::std::abs(random_f64(rng));
        flt2dec::Decoded d = decoded(v);
        // 17 bytes is the least the shortest search accepts. Both results are views of digits, so
        // Grisu and Dragon need separate buffers until the comparison is done.
        if (auto g = grisu::format_shortest_opt(d, ::std::span<u8>(a, 17))) {
            flt2dec::DigitsExp r = dragon::format_shortest(d, ::std::span<u8>(b, 17));
            ASSERT_TRUE(::std::equal((*g).digits.begin(), (*g).digits.end(), r.digits.begin(), r.digits.end()) &&
                        (*g).exp == r.exp)
                << v;
        }
        usize len = 1 + rng.below(30);
        // Half of the rounds set a place limit from -30 to 29. In the others INT16_MIN leaves the
        // buffer length, 1 to 30, to decide where the digits stop.
        i16 limit = (rng() & 1) ? static_cast<i16>(static_cast<int>(rng.below(60)) - 30) : INT16_MIN;
        if (auto g = grisu::format_exact_opt(d, ::std::span<u8>(a, len), limit)) {
            flt2dec::DigitsExp r = dragon::format_exact(d, ::std::span<u8>(b, len), limit);
            ASSERT_TRUE(::std::equal((*g).digits.begin(), (*g).digits.end(), r.digits.begin(), r.digits.end()) &&
                        (*g).exp == r.exp)
                << v << " len " << len << " limit " << limit;
        }
    }
}

}  // namespace
