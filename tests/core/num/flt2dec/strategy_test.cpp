// The digit strategies: known digits, exact ties, the helpers' edge cases, and Grisu against
// Dragon on random values.
#include <cmath>
#include <limits>

#include "float_support.h"

using namespace float_test;

namespace {

template <class T>
Digits dragon_shortest(T v) {
    // The digits point into this local buffer, so they are copied into a string before it goes out
    // of scope. No zeros are stripped here, so a strategy that left trailing zeros would fail the
    // comparison.
    u8 buf[flt2dec::MAX_SIG_DIGITS];
    flt2dec::DigitsExp de = dragon::format_shortest(decoded(v), buf);
    return Digits{::std::string(reinterpret_cast<const char*>(de.digits.data()), de.digits.size()), de.exp};
}

// Goes to the _opt form directly, so that a failed proof shows up as none instead of being hidden
// by the fallback to Dragon.
template <class T>
Option<Digits> grisu_shortest(T v) {
    u8 buf[flt2dec::MAX_SIG_DIGITS];
    auto r = grisu::format_shortest_opt(decoded(v), buf);
    if (!r.is_some()) return {};
    return Option<Digits>(Digits{::std::string(reinterpret_cast<const char*>((*r).digits.data()), (*r).digits.size()), (*r).exp});
}

// Exact digits into a buffer of `len` bytes with the given place limit.
template <class T>
Digits exact(flt2dec::FormatExact f, T v, usize len, i16 limit) {
    // len is at most 1024 in the calls here; the span passes only that many bytes on, which caps
    // the number of digits.
    u8 buf[1024];
    flt2dec::DigitsExp de = f(decoded(v), ::std::span<u8>(buf, len), limit);
    return Digits{::std::string(reinterpret_cast<const char*>(de.digits.data()), de.digits.size()), de.exp};
}

// As with the shortest form, none means that Grisu could not prove its digits for this length and
// limit.
template <class T>
Option<Digits> grisu_exact(T v, usize len, i16 limit) {
    u8 buf[1024];
    auto r = grisu::format_exact_opt(decoded(v), ::std::span<u8>(buf, len), limit);
    if (!r.is_some()) return {};
    return Option<Digits>(Digits{::std::string(reinterpret_cast<const char*>((*r).digits.data()), (*r).digits.size()), (*r).exp});
}

TEST(ShortestDigits, KnownValues) {
    struct Case {
        f64 v;
        const char* digits;
        int exp;
    };
    // The exponent belongs to 0.digits, so 123.456 is "123456" with 3 and 1.0 is "1" with 1. 0.1 +
    // 0.2 needs all 17 digits because it is a different f64 from 0.3, and three times the smallest
    // subnormal is about 1.5e-323, hence "15" with -322.
    const Case cases[] = {
        {0.1, "1", 0},
        {0.3, "3", 0},
        {0.1 + 0.2, "30000000000000004", 0},
        {1.0, "1", 1},
        {1e20, "1", 21},
        {1e-7, "1", -6},
        {123.456, "123456", 3},
        {::std::numeric_limits<f64>::max(), "17976931348623157", 309},
        {::std::numeric_limits<f64>::min(), "22250738585072014", -307},
        {::std::numeric_limits<f64>::denorm_min(), "5", -323},
        {f64_from(0x000FFFFFFFFFFFFFull), "2225073858507201", -307},  // largest subnormal
        {9007199254740993.0, "9007199254740992", 16},                   // 2^53 + 1 rounds to 2^53
        {5e-324 * 3, "15", -322},
    };
    for (const Case& c : cases) {
        Digits want{c.digits, c.exp};
        EXPECT_EQ(ours_shortest(c.v), want) << c.v;
        EXPECT_EQ(dragon_shortest(c.v), want) << c.v;
    }
    // The f32 overload has to work with the wider f32 interval: widened to f64 first, 0.1f would
    // need many more digits than "1".
    EXPECT_EQ(ours_shortest(0.1f), (Digits{"1", 0}));
    EXPECT_EQ(ours_shortest(::std::numeric_limits<f32>::max()), (Digits{"34028235", 39}));
    EXPECT_EQ(ours_shortest(::std::numeric_limits<f32>::denorm_min()), (Digits{"1", -44}));
    // 2^24 + 1 is halfway between two f32 values, so the literal itself already rounds to the even
    // one, 16777216.
    EXPECT_EQ(ours_shortest(16777217.0f), (Digits{"16777216", 8}));
}

// An exact tie between two shortest candidates takes the upper one: 2^50 + 0.25 lies halfway
// between ...624.2 and ...624.3, both of which read back to it.
TEST(ShortestDigits, TieBetweenCandidatesTakesTheUpperOne) {
    // Values are 0.25 apart in this binade, so anything within 0.125 reads back to v. Both
    // candidates are 0.05 away, and no shorter digit string is close enough.
    f64 v = 1125899906842624.25;
    EXPECT_EQ(ours_shortest(v), (Digits{"11258999068426243", 16}));
    EXPECT_EQ(dragon_shortest(v), (Digits{"11258999068426243", 16}));
    // Grisu may give up on a tie; if it does answer, the answer has to be the upper candidate too.
    if (Option<Digits> g = grisu_shortest(v)) {
        EXPECT_EQ(*g, (Digits{"11258999068426243", 16}));
    }
}

TEST(ExactDigits, TiesRoundToEvenAndAreLeftToDragon) {
    struct Case {
        f64 v;
        i16 limit;  // -fraction digits
        const char* digits;
        int exp;
        bool tie;
    };
    // limit is the lowest decimal place kept: 0.375 with -2 stops at hundredths, and the tie
    // between 37 and 38 goes to the even 38. 9.5 carries into a new digit, giving "10" with exp 2.
    // 0.05 is no tie, as the nearest f64 lies slightly above it and rounds up to 0.1. An empty
    // string means that the value rounded to nothing at that place, as with 1e-10 at three places.
    const Case cases[] = {
        {0.25, -1, "2", 0, true},   {0.375, -2, "38", 0, true}, {2.5, 0, "2", 1, true},
        {1.5, 0, "2", 1, true},     {0.125, -2, "12", 0, true}, {3.5, 0, "4", 1, true},
        {0.5, 0, "", 0, true},      {9.5, 0, "10", 2, true},    {0.5, -1, "5", 0, false},
        {0.05, -1, "1", 0, false},  {1e-10, -3, "", -9, false},
    };
    for (const Case& c : cases) {
        Digits want{c.digits, c.exp};
        EXPECT_EQ(exact(grisu::format_exact, c.v, 1024, c.limit), want) << c.v << " limit " << c.limit;
        EXPECT_EQ(exact(dragon::format_exact, c.v, 1024, c.limit), want) << c.v << " limit " << c.limit;
    }
    // Exact ties never pass Grisu's proof.
    for (const Case& c : cases)
        if (c.tie) {
            // The scaled value Grisu works with carries an error, so it cannot tell a remainder of
            // exactly one half from one just beside it. The right answers above from
            // grisu::format_exact therefore depend on its fallback.
            EXPECT_FALSE(grisu_exact(c.v, 1024, c.limit).is_some()) << c.v;
        }
}

TEST(ExactDigits, TerminatingExpansionIsFilledWithZeros) {
    u8 buf[17];
    // With INT16_MIN as the limit only the buffer length ends the digits, so all 17 bytes are
    // filled: the 1 and sixteen zeros.
    flt2dec::DigitsExp de = dragon::format_exact(decoded(1.0), buf, INT16_MIN);
    EXPECT_EQ(::std::string(reinterpret_cast<const char*>(de.digits.data()), de.digits.size()), "10000000000000000");
    EXPECT_EQ(de.exp, 1);
    // The smallest subnormal has 751 significant digits and ends in ...625.
    u8 big[1024];
    // 5e-324 is 2^-1074, whose expansion has exactly 1074 places. The first 323 are zeros, which
    // leaves 1074 - 323 = 751 digits, so the limit of -1074 keeps the full value without rounding.
    de = grisu::format_exact(decoded(5e-324), big, -1074);
    ASSERT_EQ(de.digits.size(), 751u);
    EXPECT_EQ(de.exp, -323);
    EXPECT_EQ(::std::string(reinterpret_cast<const char*>(de.digits.data()), 8), "49406564");
    EXPECT_EQ(::std::string(reinterpret_cast<const char*>(de.digits.data()) + 748, 3), "625");
}

TEST(ExactDigits, RoundingCarryAddsADigitOnlyWhenTheLimitAllows) {
    // 9.96 to one fraction digit: 10.0, three digits with exp 2.
    EXPECT_EQ(exact(grisu::format_exact, 9.96, 1024, -1), (Digits{"100", 2}));
    // With two significant digits only: 10, exp 2.
    EXPECT_EQ(exact(grisu::format_exact, 9.96, 2, INT16_MIN), (Digits{"10", 2}));
    // 99 rounds up to 100, but two bytes hold only "10". The carry shows in the exponent alone,
    // which goes from 1 to 2.
    EXPECT_EQ(exact(dragon::format_exact, 9.96, 2, INT16_MIN), (Digits{"10", 2}));
}

TEST(RoundUp, CarriesAndEmptySlice) {
    struct Case {
        const char* in;
        const char* out;
        // Plain 0 cannot be mistaken for a carry, because a carry is a digit character and '0' is
        // 48.
        int carry;  // 0 for none
    };
    // On overflow the slice is left as 1 and zeros, and the returned digit is the one to append if
    // there is room: "999" becomes "100" with '0', together 1000. An empty slice has nothing to
    // raise and hands back the '1' itself.
    const Case cases[] = {{"129", "130", 0}, {"999", "100", '0'}, {"", "", '1'}, {"9", "1", '0'}, {"1299", "1300", 0}};
    for (const Case& c : cases) {
        ::std::string s = c.in;
        // round_up works in place on the bytes of s, which is why the case text is copied first.
        Option<u8> carry = flt2dec::round_up(::std::span<u8>(reinterpret_cast<u8*>(s.data()), s.size()));
        EXPECT_EQ(s, c.out) << c.in;
        EXPECT_EQ(carry.is_some() ? int(*carry) : 0, c.carry) << c.in;
    }
}

TEST(GrisuHelpers, MaxPow10NoMoreThan) {
    struct Case {
        u32 x;
        u8 kappa;
        u32 ten_kappa;
    };
    // Zero is the exception to the rule, since no power of ten is below it: it gets 10^0 like 1 to
    // 9. The pairs such as 99 and 100 sit on both sides of a step, and the top row stops at 10^9
    // because 10^10 does not fit in a u32.
    const Case cases[] = {{0, 0, 1},         {9, 0, 1},          {10, 1, 10},           {99, 1, 10},
                          {100, 2, 100},     {12345, 4, 10000},  {999999, 5, 100000},   {1000000, 6, 1000000},
                          {99999999, 7, 10000000}, {100000000, 8, 100000000}, {4294967295u, 9, 1000000000}};
    for (const Case& c : cases) {
        grisu::Pow10Below p = grisu::max_pow10_no_more_than(c.x);
        EXPECT_EQ(p.kappa, c.kappa) << c.x;
        EXPECT_EQ(p.ten_kappa, c.ten_kappa) << c.x;
    }
}

TEST(GrisuHelpers, CachedPowerIndexCoversEveryFiniteValue) {
    // The row index is (gamma + 1087) * 80 / 2126 with gamma = -96 - e of the normalised input.
    auto index_for = [](f64 v) {
        flt2dec::Decoded d = decoded(v);
        kelp::core::num::Fp plus = kelp::core::num::Fp{d.mant + d.plus, d.exp}.normalize();
        // For 5e-324 the upper edge is 3 * 2^-1075, normalised to exponent -1137. That makes gamma
        // 1041, and 2128 * 80 / 2126 is row 80. The largest f64 has exponent 960 and gamma -1056,
        // which gives 31 * 80 / 2126, row 1.
        grisu::CachedPower cp = grisu::cached_power(static_cast<i16>(-124 - plus.e), static_cast<i16>(-96 - plus.e));
        for (usize i = 0; i < grisu::CACHED_POW10_LEN; ++i)
            if (grisu::CACHED_POW10[i].k == cp.k) return i;
        // 999 is no row of the table, so a power that is not found fails the expectations below.
        return usize{999};
    };
    EXPECT_EQ(index_for(5e-324), 80u);
    EXPECT_EQ(index_for(::std::numeric_limits<f64>::max()), 1u);
    EXPECT_EQ(grisu::CACHED_POW10[0].f, 0xe61acf033d1a45dfull);
    EXPECT_EQ(grisu::CACHED_POW10[80].e, 1039);
    // 2287 * 80 / 2126 is 86, past the last of the 81 rows.
    EXPECT_PANIC(grisu::cached_power(0, 1200), "index out of bounds: the len is 81 but the index is 86");
}

TEST(Estimator, EstimateIsKOrKMinusOne) {
    using kelp::core::num::flt2dec::estimator::estimate_scaling_factor;
    // 1 is 10^0 itself, and as the upper bound of k is inclusive its k is 0, not 1.
    EXPECT_EQ(estimate_scaling_factor(1, 0), 0);
    Rng rng{7};
    for (int i = 0; i < 20000; ++i) {
        f64 v = f64_from(rng() & 0x7FFFFFFFFFFFFFFFull);
        if (!::std::isfinite(v) || v == 0) continue;
        flt2dec::Decoded d = decoded(v);
        int k0 = estimate_scaling_factor(d.mant, d.exp);
        // The true k: 10^(k-1) < v <= 10^k, from the exact digits' exponent (0.d... * 10^k).
        // 24 digits tell every value near a power of ten from the power itself.
        u8 buf[24];
        flt2dec::DigitsExp de = dragon::format_exact(d, buf, INT16_MIN);
        bool power_of_ten = de.digits[0] == '1' && de.digits.size() > 0 &&
                            ::std::string(reinterpret_cast<const char*>(de.digits.data()) + 1, de.digits.size() - 1)
                                    .find_first_not_of('0') == ::std::string::npos;
        // The digits' exponent satisfies 10^(exp-1) <= v < 10^exp, with the equality at the other
        // end. They differ only for exact powers: 1000 has exp 4 but k 3, while 1001 has 4 for
        // both.
        int k = power_of_ten ? de.exp - 1 : de.exp;
        // The estimate may be one too low but not too high.
        EXPECT_TRUE(k == k0 || k == k0 + 1) << v << " k0 " << k0 << " k " << k;
    }
}

TEST(Strategies, Preconditions) {
    u8 buf[32];
    // The valid base case is 10 with edges at 9 and 11. d is reset to it before a different field
    // is broken, so that the assertion named is the one that fires.
    flt2dec::Decoded ok{10, 1, 1, 0, true};
    flt2dec::Decoded d = ok;
    d.mant = 0;
    EXPECT_PANIC(grisu::format_shortest(d, buf), "assertion failed: d.mant > 0");
    EXPECT_PANIC(dragon::format_exact(d, buf, 0), "assertion failed: d.mant > 0");
    d = ok;
    d.minus = 0;
    EXPECT_PANIC(dragon::format_shortest(d, buf), "assertion failed: d.minus > 0");
    d = ok;
    d.plus = 0;
    EXPECT_PANIC(grisu::format_shortest(d, buf), "assertion failed: d.plus > 0");
    d = ok;
    d.mant = ~u64{0};
    EXPECT_PANIC(grisu::format_shortest(d, buf), "assertion failed: d.mant + d.plus does not overflow");
    d = ok;
    // 11 is more than the mantissa of 10, so the lower edge would wrap below zero.
    d.minus = 11;
    EXPECT_PANIC(dragon::format_shortest(d, buf), "assertion failed: d.mant - d.minus does not underflow");
    d = ok;
    EXPECT_PANIC(grisu::format_shortest(d, ::std::span<u8>(buf, 16)), "assertion failed: buf.len() >= MAX_SIG_DIGITS");
    // The shortest form checks mant + plus and the exact form mant alone; 2^61 is over the limit
    // for both.
    d.mant = u64{1} << 61;
    EXPECT_PANIC(grisu::format_shortest(d, buf), "assertion failed: d.mant + d.plus < (1 << 61)");
    EXPECT_PANIC(grisu::format_exact(d, buf, 0), "assertion failed: d.mant < (1 << 61)");
    EXPECT_PANIC(grisu::format_exact(ok, ::std::span<u8>(buf, 0), 0), "assertion failed: !buf.is_empty()");
}

// Whenever Grisu gives a result it is Dragon's; the shortest search gives up rarely.
TEST(Strategies, GrisuAgreesWithDragon) {
    Rng rng{42};
    int gave_up = 0;
    const int N = 100000;
    for (int i = 0; i < N; ++i) {
        f64 v = f64_from(rng() & 0x7FFFFFFFFFFFFFFFull);
        if (!::std::isfinite(v) || v == 0) continue;
        Option<Digits> g = grisu_shortest(v);
        if (!g.is_some()) {
            ++gave_up;
            continue;
        }
        ASSERT_EQ(*g, dragon_shortest(v)) << ::std::bit_cast<u64>(v);
    }
    // At most 999 of the 100000 draws may need Dragon, which bounds how often the fast path is
    // lost.
    EXPECT_LT(gave_up, N / 100);
    for (int i = 0; i < N / 4; ++i) {
        f64 v = f64_from(rng() & 0x7FFFFFFFFFFFFFFFull);
        if (!::std::isfinite(v) || v == 0) continue;
        usize len = 1 + rng.below(24);
        // About a quarter of the rounds set a limit from -350 to 349, which often lies far above
        // or below the value and so also reaches results with few or no digits. The rest are
        // bounded by len alone.
        i16 limit = rng.below(4) == 0 ? static_cast<i16>(static_cast<int>(rng.below(700)) - 350) : INT16_MIN;
        Option<Digits> g = grisu_exact(v, len, limit);
        if (g.is_some()) {
            // Exact digits keep their trailing zeros, so this also compares how many digits each
            // strategy produced.
            ASSERT_EQ(*g, exact(dragon::format_exact, v, len, limit)) << v << " len " << len << " limit " << limit;
        }
    }
    // The f32 pass covers mantissas and intervals that the f64 draws do not produce.
    for (int i = 0; i < N / 4; ++i) {
        f32 v = f32_from(static_cast<u32>(rng()) & 0x7FFFFFFFu);
        if (!::std::isfinite(v) || v == 0) continue;
        if (Option<Digits> g = grisu_shortest(v)) {
            ASSERT_EQ(*g, dragon_shortest(v)) << v;
        }
    }
}

}  // namespace
