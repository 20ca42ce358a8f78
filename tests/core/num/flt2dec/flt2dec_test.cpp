// Decoding, sign texts, the part layouts and the complete conversions with their preconditions;
// the Fp arithmetic under them.
#include <cmath>
#include <limits>

#include "float_support.h"

using namespace float_test;
using flt2dec::FullDecoded;
using flt2dec::Sign;
using kelp::core::fmt::Part;
using kelp::core::num::Fp;

namespace {

// The text of parts (and a sign), as the formatter would write it.
::std::string render(::kelp::str sign, ::std::span<const Part> parts) {
    ::std::string out(sign.view());
    for (const Part& p : parts) {
        switch (p.tag) {
            // A Zero part stores only a count, so the zeros are first written out here.
            case Part::Tag::Zero: out.append(p.zeros, '0'); break;
            case Part::Tag::Num: out += ::std::to_string(p.value); break;
            case Part::Tag::Copy: out.append(reinterpret_cast<const char*>(p.bytes.data()), p.bytes.size()); break;
        }
    }
    return out;
}
::std::string render(const kelp::core::fmt::Formatted& f) { return render(f.sign, f.parts); }

::std::span<const u8> bytes(const char* s) { return {reinterpret_cast<const u8*>(s), ::std::strlen(s)}; }

TEST(Decode, Categories) {
    struct Case {
        f64 v;
        bool negative;
        FullDecoded::Tag tag;
        flt2dec::Decoded d;
    };
    const f64 nan = ::std::numeric_limits<f64>::quiet_NaN();
    // A finite row stands for mant * 2^exp, with minus and plus the distances to the edges of the
    // rounding interval in the same unit. For 1.0 that is 2^54 * 2^-54: the next value up is 4
    // units away, so plus is 2, and the next one down is 2 units away, so minus is 1. The last
    // field is false only in the row just above 1.0, a normal value with an odd significand.
    const Case cases[] = {
        {nan, false, FullDecoded::Tag::Nan, {}},
        {-nan, true, FullDecoded::Tag::Nan, {}},
        {-::std::numeric_limits<f64>::infinity(), true, FullDecoded::Tag::Infinite, {}},
        {-0.0, true, FullDecoded::Tag::Zero, {}},
        {0.0, false, FullDecoded::Tag::Zero, {}},
        {5e-324, false, FullDecoded::Tag::Finite, {2, 1, 1, -1075, true}},
        {f64_from(0x000FFFFFFFFFFFFFull), false, FullDecoded::Tag::Finite, {0x1FFFFFFFFFFFFEull, 1, 1, -1075, true}},
        // The bottom of a binade: the lower neighbour is half as far away.
        {1.0, false, FullDecoded::Tag::Finite, {u64{1} << 54, 1, 2, -54, true}},
        {::std::numeric_limits<f64>::min(), false, FullDecoded::Tag::Finite, {u64{1} << 54, 1, 2, -1076, true}},
        {-1.5, true, FullDecoded::Tag::Finite, {0x18000000000000ull << 1, 1, 1, -53, true}},
        {f64_from(0x3FF0000000000001ull), false, FullDecoded::Tag::Finite, {0x20000000000002ull, 1, 1, -53, false}},
    };
    for (const Case& c : cases) {
        auto [negative, full] = flt2dec::decoder::decode(c.v);
        EXPECT_EQ(negative, c.negative) << c.v;
        EXPECT_EQ(full.tag, c.tag) << c.v;
        // The expected digits of the NaN, infinite and zero rows are placeholders, so decoded is
        // compared for finite values only.
        if (c.tag == FullDecoded::Tag::Finite) {
            EXPECT_EQ(full.decoded, c.d) << c.v;
        }
    }
    // f32 decodes with its own constants.
    auto [negative, full] = flt2dec::decoder::decode(1e-45f);
    EXPECT_FALSE(negative);
    // The smallest f32 subnormal is 2^-149, which is 2 * 2^-150; the doubled mantissa leaves room
    // for a half-unit distance of 1.
    EXPECT_EQ(full.decoded, (flt2dec::Decoded{2, 1, 1, -150, true}));
    EXPECT_EQ(flt2dec::decoder::decode(1.0f).second.decoded, (flt2dec::Decoded{u64{1} << 25, 1, 2, -25, true}));
}

TEST(DetermineSign, EveryCategoryAndMode) {
    FullDecoded nan{FullDecoded::Tag::Nan, {}}, inf{FullDecoded::Tag::Infinite, {}}, zero{FullDecoded::Tag::Zero, {}},
        fin{FullDecoded::Tag::Finite, {}};
    struct Case {
        const FullDecoded* d;
        bool negative;
        const char* texts;  // Minus, MinusRaw, MinusPlus, MinusPlusRaw, separated by '|'
    };
    // NaN gets no sign in any mode, even with its sign bit set. A negative zero shows its minus
    // only in the two Raw modes and counts as positive in the others, while negative infinities
    // and finite values show it in all four.
    const Case cases[] = {
        {&nan, false, "|||"}, {&nan, true, "|||"},         {&zero, false, "||+|+"}, {&zero, true, "|-|+|-"},
        {&inf, false, "||+|+"}, {&inf, true, "-|-|-|-"}, {&fin, false, "||+|+"},  {&fin, true, "-|-|-|-"},
    };
    for (const Case& c : cases) {
        ::std::string got;
        for (Sign s : {Sign::Minus, Sign::MinusRaw, Sign::MinusPlus, Sign::MinusPlusRaw}) {
            // The separator goes in even when a mode yields no text, so the position in the string
            // tells which mode failed: "|-|+|-" means nothing, minus, plus, minus.
            if (s != Sign::Minus) got += '|';
            got += ::std::string(flt2dec::determine_sign(s, *c.d, c.negative).view());
        }
        EXPECT_EQ(got, c.texts) << int(c.d->tag) << " " << c.negative;
    }
}

TEST(Layout, DecimalAndExponentialParts) {
    Part parts[6];
    struct Dec {
        const char* digits;
        i16 exp;
        usize frac;
        const char* text;
        usize nparts;
    };
    // The digits are read as 0.digits * 10^exp, so "123" with exp -2 is 0.00123. frac is a
    // minimum, not a cut: "123" with exp 0 and frac 2 keeps all three places, while exp 2 and frac
    // 3 pads 12.3 to 12.300 and spends a fourth part on the zeros.
    const Dec decs[] = {
        {"123", -2, 0, "0.00123", 3},  {"123", -2, 8, "0.00123000", 4}, {"123", 0, 2, "0.123", 3},
        {"123", 1, 0, "1.23", 3},      {"123", 2, 3, "12.300", 4},      {"123", 3, 0, "123", 2},
        {"123", 5, 0, "12300", 2},     {"123", 3, 2, "123.00", 4},      {"1", -1, 1, "0.01", 3},
    };
    for (const Dec& c : decs) {
        auto out = flt2dec::digits_to_dec_str(bytes(c.digits), c.exp, c.frac, parts);
        EXPECT_EQ(render("", out), c.text) << c.digits << " " << c.exp << " " << c.frac;
        EXPECT_EQ(out.size(), c.nparts) << c.digits << " " << c.exp << " " << c.frac;
    }
    // Runs of zeros are single parts, however long.
    auto out = flt2dec::digits_to_dec_str(bytes("5"), -323, 0, parts);
    // 0.5 * 10^-323 needs 323 zeros between the point and the 5, and they take one part out of
    // three.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].tag, Part::Tag::Zero);
    EXPECT_EQ(out[1].zeros, 323u);

    struct Exp {
        const char* digits;
        i16 exp;
        usize min;
        bool upper;
        const char* text;
    };
    // The printed exponent is exp - 1, as one digit moves in front of the point: "12345" with exp
    // 4 gives 1.2345e3. min counts significant digits, so "1" with min 3 becomes 1.00. The -32767
    // row prints -32768, whose magnitude no longer fits in an i16.
    const Exp exps[] = {
        {"12345", 4, 0, false, "1.2345e3"}, {"12", -3, 0, false, "1.2e-4"}, {"1", 1, 0, true, "1E0"},
        {"1", 1, 3, false, "1.00e0"},       {"123", 1, 5, true, "1.2300E0"}, {"5", -323, 0, false, "5e-324"},
        {"1", -32767, 0, false, "1e-32768"}, {"17976931348623157", 309, 0, true, "1.7976931348623157E308"},
    };
    for (const Exp& c : exps)
        EXPECT_EQ(render("", flt2dec::digits_to_exp_str(bytes(c.digits), c.exp, c.min, c.upper, parts)), c.text)
            << c.digits << " " << c.exp;

    EXPECT_PANIC(flt2dec::digits_to_dec_str({}, 0, 0, parts), "assertion failed: !buf.is_empty()");
    EXPECT_PANIC(flt2dec::digits_to_dec_str(bytes("01"), 0, 0, parts), "assertion failed: buf[0] > '0'");
    // The room for four parts is demanded up front, whatever the layout at hand would use.
    EXPECT_PANIC(flt2dec::digits_to_dec_str(bytes("1"), 0, 0, ::std::span<Part>(parts, 3)),
                 "assertion failed: parts.len() >= 4");
    EXPECT_PANIC(flt2dec::digits_to_exp_str(bytes("1"), 0, 0, false, ::std::span<Part>(parts, 5)),
                 "assertion failed: parts.len() >= 6");
}

TEST(Conversions, FixedFormsAndPreconditions) {
    u8 buf[1024];
    Part parts[6];
    const f64 inf = ::std::numeric_limits<f64>::infinity();
    // The lambdas share buf and parts. Each one renders to its own string before it returns, so
    // the next call may overwrite both.
    auto shortest = [&](f64 v, Sign s, usize frac) {
        return render(flt2dec::to_shortest_str(grisu::format_shortest, v, s, frac, ::std::span<u8>(buf, 17), parts));
    };
    auto shortest_exp = [&](f64 v, i16 lo, i16 hi, bool upper) {
        return render(flt2dec::to_shortest_exp_str(grisu::format_shortest, v, Sign::Minus, {lo, hi}, upper,
                                                   ::std::span<u8>(buf, 17), parts));
    };
    auto exact_exp = [&](f64 v, usize n, bool upper) {
        return render(flt2dec::to_exact_exp_str(grisu::format_exact, v, Sign::Minus, n, upper, buf, parts));
    };
    auto exact_fixed = [&](f64 v, Sign s, usize frac) {
        return render(flt2dec::to_exact_fixed_str(grisu::format_exact, v, s, frac, buf, parts));
    };
    EXPECT_EQ(shortest(0.0, Sign::Minus, 0), "0");
    EXPECT_EQ(shortest(-0.0, Sign::MinusRaw, 2), "-0.00");
    EXPECT_EQ(shortest(-inf, Sign::Minus, 1), "-inf");
    EXPECT_EQ(shortest(12.5, Sign::MinusPlus, 3), "+12.500");
    // Plain notation is used when lo <= x < hi for the scientific exponent x. Zero counts as x =
    // 0, so {0, 1} gives "0" and the empty range {0, 0} gives "0E0".
    EXPECT_EQ(shortest_exp(0.0, 0, 1, false), "0");
    EXPECT_EQ(shortest_exp(0.0, 0, 0, true), "0E0");
    EXPECT_EQ(shortest_exp(1234.5, -4, 16, false), "1234.5");
    // 1234.5 has scientific exponent 3, and the upper bound is exclusive, so hi = 3 already
    // switches to the exponential form.
    EXPECT_EQ(shortest_exp(1234.5, -4, 3, false), "1.2345e3");
    EXPECT_EQ(shortest_exp(0.00012, -4, 16, false), "0.00012");
    // 0.00012 has exponent -4: a lower bound of -4 still includes it, -3 does not.
    EXPECT_EQ(shortest_exp(0.00012, -3, 16, true), "1.2E-4");
    EXPECT_EQ(exact_exp(0.0, 1, false), "0e0");
    EXPECT_EQ(exact_exp(0.0, 3, true), "0.00E0");
    EXPECT_EQ(exact_exp(1.0 / 3, 5, false), "3.3333e-1");
    // One digit, the point, 999 more digits and "e-1" make 1 + 1 + 999 + 3 = 1004 characters.
    EXPECT_EQ(exact_exp(0.5, 1000, false).size(), 1004u);  // digits beyond the expansion are zeros
    // A negative value that rounds to zero keeps its minus because the sign follows the decoded
    // category, which is still finite; the true -0.0 on the next line loses it in this mode.
    EXPECT_EQ(exact_fixed(-1e-10, Sign::Minus, 3), "-0.000");
    EXPECT_EQ(exact_fixed(-0.0, Sign::Minus, 3), "0.000");
    EXPECT_EQ(exact_fixed(0.5, Sign::Minus, 0), "0");
    // "0." and 40000 places come out of a 1024-byte buffer, since the zeros past the digits are a
    // counted part and take no buffer space.
    EXPECT_EQ(exact_fixed(0.5, Sign::Minus, 40000).size(), 40002u);
    EXPECT_EQ(exact_fixed(9.5, Sign::MinusPlus, 0), "+10");

    // The extra 806 is 12/16 of 1075 and the 303 below is 5/16 of 971, both rounded down. A power
    // 2^n has about 0.301 n digits, under 5/16. A fraction in units of 2^-n has n places of which
    // about 0.301 n are leading zeros, so some 0.699 n digits count, under 12/16.
    EXPECT_EQ(flt2dec::estimate_max_buf_len(-1075), 21u + 806u);
    EXPECT_EQ(flt2dec::estimate_max_buf_len(0), 21u);
    EXPECT_EQ(flt2dec::estimate_max_buf_len(971), 21u + 303u);

    // 16 bytes is one short of the 17 that the shortest digits of an f64 can need.
    EXPECT_PANIC(flt2dec::to_shortest_str(grisu::format_shortest, 1.0, Sign::Minus, 0, ::std::span<u8>(buf, 16), parts),
                 "assertion failed: buf.len() >= MAX_SIG_DIGITS");
    EXPECT_PANIC(flt2dec::to_shortest_str(grisu::format_shortest, 1.0, Sign::Minus, 0, buf, ::std::span<Part>(parts, 3)),
                 "assertion failed: parts.len() >= 4");
    EXPECT_PANIC(flt2dec::to_shortest_exp_str(grisu::format_shortest, 1.0, Sign::Minus, {1, 0}, false, buf, parts),
                 "assertion failed: dec_bounds.lo <= dec_bounds.hi");
    EXPECT_PANIC(flt2dec::to_exact_exp_str(grisu::format_exact, 1.0, Sign::Minus, 0, false, buf, parts),
                 "assertion failed: ndigits > 0");
    // 20 bytes fall short of both the 30 digits asked for and the estimated maximum, and either
    // one would be enough.
    EXPECT_PANIC(flt2dec::to_exact_exp_str(grisu::format_exact, 1.0, Sign::Minus, 30, false, ::std::span<u8>(buf, 20), parts),
                 "assertion failed: buf.len() >= ndigits || buf.len() >= maxlen");
    // Three places of 1.0 would fit in 20 bytes, but the fixed form checks against the estimate
    // for the exponent, not against the places asked for.
    EXPECT_PANIC(flt2dec::to_exact_fixed_str(grisu::format_exact, 1.0, Sign::Minus, 3, ::std::span<u8>(buf, 20), parts),
                 "assertion failed: buf.len() >= maxlen");
}

TEST(DiyFloat, MulRoundsHalfUpAndNormalizes) {
    Rng rng{3};
    for (int i = 0; i < 10000; ++i) {
        Fp a{rng(), static_cast<i16>(rng() % 200)}, b{rng(), static_cast<i16>(-static_cast<int>(rng() % 200))};
        u128 p = u128(a.f) * b.f;
        // The reference is the full 128-bit product plus half of the dropped low word. The sum
        // cannot wrap: the largest product is 2^128 - 2^65 + 1, which leaves room for 2^63.
        u64 want = static_cast<u64>((p + (u128(1) << 63)) >> 64);
        Fp m = a.mul(b);
        ASSERT_EQ(m.f, want) << a.f << " " << b.f;
        ASSERT_EQ(m.e, a.e + b.e + 64);
        // The random shift varies the number of leading zeros, and the set low bit keeps x from
        // being zero, which has no top bit to normalise to.
        u64 x = (a.f >> (rng() % 64)) | 1;
        Fp n = Fp{x, 0}.normalize();
        ASSERT_GE(n.f, u64{1} << 63);
        ASSERT_EQ(n.f >> -n.e, x);
        // When x already has its top bit set, n.e is 0 and the shift below would be by 64, which
        // is undefined for a u64. Otherwise it isolates the low -n.e bits, which must have been
        // filled with zeros.
        if (n.e < 0) {
            ASSERT_EQ(n.f << (64 + n.e), 0u);
        }
    }
    EXPECT_EQ((Fp{1, 0}.normalize()), (Fp{u64{1} << 63, -63}));
    // 3 * 2^5 and 24 * 2^2 are both 96: lowering the exponent by 3 multiplies the mantissa by 8.
    EXPECT_EQ((Fp{3, 5}.normalize_to(2)), (Fp{24, 2}));
    EXPECT_EQ((Fp{0, 100}.normalize_to(-100)), (Fp{0, -100}));
    // The exponent can only go down; raising it would push mantissa bits out at the bottom.
    EXPECT_PANIC((Fp{3, 5}.normalize_to(6)), "assertion failed: edelta >= 0");
    // Moving 2^62 up by two places drops its only bit, so shifting back gives 0 instead of the
    // original, which is the mismatch in the message.
    EXPECT_PANIC((Fp{u64{1} << 62, 5}.normalize_to(3)),
                 "assertion failed: `(left == right)`\n  left: `4611686018427387904`,\n right: `0`");
}

}  // namespace
