// The exported building blocks of float parsing: the grammar, the big-integer helpers, the power
// table, the bit-level interface and the errors.
#include <cmath>
#include <cstring>
#include <limits>

#include "support/support.h"

using namespace kelp::prelude;
namespace dec2flt = kelp::core::num::dec2flt;
namespace parse = dec2flt::parse;
using kelp::core::num::FpCategory;
using kelp::core::num::bignum::Big32x40;
using parse::ParseResult;

namespace {

::std::span<const u8> bytes(const char* s) { return {reinterpret_cast<const u8*>(s), ::std::strlen(s)}; }
::std::string text(::std::span<const u8> s) { return ::std::string(reinterpret_cast<const char*>(s.data()), s.size()); }

// "Valid(integral|fractional|exp)", "Inf", "Zero" or "Invalid".
::std::string show(const ParseResult& r) {
    switch (r.tag) {
        case ParseResult::Tag::Valid:
            return "Valid(" + text(r.decimal.integral) + "|" + text(r.decimal.fractional) + "|" +
                   ::std::to_string(r.decimal.exp) + ")";
        case ParseResult::Tag::ShortcutToInf: return "Inf";
        case ParseResult::Tag::ShortcutToZero: return "Zero";
        case ParseResult::Tag::Invalid: return "Invalid";
    }
    return "?";
}

TEST(ParseDecimal, Grammar) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Digits come back as written, leading zeros included, while the exponent becomes a number:
    // 12e+007 gives 7. The exponent 99999999999999999 is still returned; the next one up,
    // 100000000000000000, turns into Inf or Zero by its sign. The digits play no part in that, so
    // 0e100000000000000000 is Inf at this level and parse<f64> has to make it zero.
    const Case cases[] = {
        {"1", "Valid(1||0)"},
        {"1.", "Valid(1||0)"},
        {".5", "Valid(|5|0)"},
        {"1.5", "Valid(1|5|0)"},
        {"1e5", "Valid(1||5)"},
        {"1.e5", "Valid(1||5)"},
        {".5E-3", "Valid(|5|-3)"},
        {"00.00", "Valid(00|00|0)"},
        {"12e+007", "Valid(12||7)"},
        {"1e000000000000000000000000005", "Valid(1||5)"},
        {"1e-0000", "Valid(1||0)"},
        {"1e99999999999999999", "Valid(1||99999999999999999)"},
        {"1e100000000000000000", "Inf"},
        {"1e-100000000000000000", "Zero"},
        {"0e100000000000000000", "Inf"},
        {"12345678901234567890123.5", "Valid(12345678901234567890123|5|0)"},
        {"", "Invalid"},
        {".", "Invalid"},
        {"e5", "Invalid"},
        {".e5", "Invalid"},
        {"1e", "Invalid"},
        {"1e+", "Invalid"},
        {"1e-", "Invalid"},
        {"1.5x", "Invalid"},
        {"1e5x", "Invalid"},
        {"1e1000000000000000000x", "Invalid"},  // trailing bytes are checked before the length
        {"+1", "Invalid"},
        {"1_0", "Invalid"},
        {" 1", "Invalid"},
        {"1 ", "Invalid"},
        {"1..2", "Invalid"},
        {"1.2.3", "Invalid"},
        {"1e5.5", "Invalid"},
        {"1e++5", "Invalid"},
        {"inf", "Invalid"},
    };
    for (const Case& c : cases) EXPECT_EQ(show(parse::parse_decimal(bytes(c.in))), c.out) << c.in;
}

TEST(ParseDecimal, ExtractSignAndDecimalEquality) {
    auto [s1, r1] = parse::extract_sign(bytes("-1.5"));
    EXPECT_EQ(s1, parse::Sign::Negative);
    EXPECT_EQ(text(r1), "1.5");
    // One sign at most is taken off; the grammar then refuses the second, as it accepts no sign
    // before the digits.
    auto [s2, r2] = parse::extract_sign(bytes("--1"));
    EXPECT_EQ(s2, parse::Sign::Negative);
    EXPECT_EQ(text(r2), "-1");
    EXPECT_EQ(parse::parse_decimal(r2).tag, ParseResult::Tag::Invalid);
    auto [s3, r3] = parse::extract_sign(bytes("+x"));
    EXPECT_EQ(s3, parse::Sign::Positive);
    EXPECT_EQ(text(r3), "x");
    auto [s4, r4] = parse::extract_sign(bytes("7"));
    EXPECT_EQ(s4, parse::Sign::Positive);
    EXPECT_EQ(text(r4), "7");
    // An empty text comes back as it is, without a byte read.
    auto [s5, r5] = parse::extract_sign(::std::span<const u8>());
    EXPECT_EQ(s5, parse::Sign::Positive);
    EXPECT_TRUE(r5.empty());
    EXPECT_TRUE(parse::Decimal::new_(bytes("12"), bytes("5"), 3) == parse::parse_decimal(bytes("12.5e3")).decimal);
    EXPECT_FALSE(parse::Decimal::new_(bytes("12"), bytes("5"), 3) == parse::Decimal::new_(bytes("125"), {}, 3));
}

TEST(BuildingBlocks, IntermediateDigitBound) {
    parse::Decimal d = parse::parse_decimal(bytes("123.45")).decimal;
    // The text has five digits. With exponent 7 the bound is 5 + 7 = 12; a negative exponent adds
    // its size and 17 more, so -2 gives 24.
    EXPECT_EQ(dec2flt::bound_intermediate_digits(d, 7), 12u);
    EXPECT_EQ(dec2flt::bound_intermediate_digits(d, 0), 5u);
    EXPECT_EQ(dec2flt::bound_intermediate_digits(d, -2), 5u + 2u + 17u);
}

TEST(BuildingBlocks, BigIntegerHelpers) {
    namespace num = dec2flt::num;
    Big32x40 x = num::digits_to_big(bytes("1844674407"), bytes("3709551617"));  // 2^64 + 1
    EXPECT_EQ(x.len, 3u);
    EXPECT_EQ(x.bit_length(), 65u);
    EXPECT_EQ(num::to_u64(num::digits_to_big(bytes("9223372036854775807"), {})), 9223372036854775807ull);
    EXPECT_EQ(num::to_u64(num::digits_to_big(bytes("0"), {})), 0u);
    EXPECT_PANIC(num::to_u64(x), "assertion failed: x.bit_length() < 64");
    // 2^63 would fit a u64, yet its 64 bits are refused: the largest value to_u64 takes is 2^63 -
    // 1, tested above.
    EXPECT_PANIC(num::to_u64(Big32x40::from_u64(u64{1} << 63)), "assertion failed: x.bit_length() < 64");
    EXPECT_EQ(num::get_bits(x, 0, 64), 1u);
    // The start is included and the end is not: bits 1 to 64 of 2^64 + 1 leave out the low one,
    // and bit 64 lands at position 63.
    EXPECT_EQ(num::get_bits(x, 1, 65), u64{1} << 63);
    EXPECT_EQ(num::get_bits(Big32x40::from_u64(0xF0), 4, 8), 0xFu);
    EXPECT_PANIC(num::get_bits(x, 0, 65), "assertion failed: end - start <= 64");
    struct Half {
        u64 v;
        usize place;
        ::std::strong_ordering want;
    };
    // place is the number of low bits to cut off, and they are compared with half of 2^place. For
    // 0b1100 and place 4 that is 12 against 8, so greater; for place 3 it is 4 against 4, so
    // equal. Place 0 cuts nothing, which counts as less.
    const Half halves[] = {
        {0b1000, 4, ::std::strong_ordering::equal},   {0b1000, 3, ::std::strong_ordering::less},
        {0b1100, 4, ::std::strong_ordering::greater}, {0b1100, 3, ::std::strong_ordering::equal},
        {0b1111, 0, ::std::strong_ordering::less},    {0b0111, 4, ::std::strong_ordering::less},
    };
    for (const Half& h : halves)
        EXPECT_EQ(num::compare_with_half_ulp(Big32x40::from_u64(h.v), h.place), h.want) << h.v << " " << h.place;
}

TEST(BuildingBlocks, BigToFpRoundsHalfToEven) {
    using kelp::core::num::Fp;
    namespace rawfp = dec2flt::rawfp;
    // The result is a 64-bit significand with its top bit set, and a power of two. This input has
    // 65 bits, so one is dropped; it is exactly half a unit, and the kept 2^63 is even.
    Big32x40 two64p1 = Big32x40::from_u64(1).mul_pow2(64).add_small(1);
    EXPECT_EQ(rawfp::big_to_fp(two64p1), (Fp{u64{1} << 63, 1}));  // 2^64 + 1: tie, even stays
    // Two of 66 bits are dropped. The kept part is 2^63 + 1 and the dropped 0b10 is half of 4, so
    // the tie goes up to the even 2^63 + 2.
    Big32x40 two65p6 = Big32x40::from_u64(1).mul_pow2(65).add_small(6);
    EXPECT_EQ(rawfp::big_to_fp(two65p6), (Fp{(u64{1} << 63) + 2, 2}));  // tie with odd leading bits: 2^65 + 8
    EXPECT_EQ(rawfp::big_to_fp(Big32x40::from_u64(~u64{0})), (Fp{~u64{0}, 0}));
    // The kept 64 bits are all ones and the dropped 0b11 is over half, so rounding up gives 2^64.
    // That no longer fits, so the significand becomes 2^63 and the exponent goes from 2 to 3.
    Big32x40 all_ones_then_three = Big32x40::from_u64(~u64{0}).mul_pow2(2).add_small(3);
    EXPECT_EQ(rawfp::big_to_fp(all_ones_then_three), (Fp{u64{1} << 63, 3}));  // carry out of 64 bits
    EXPECT_EQ(rawfp::big_to_fp(Big32x40::from_u64(5)), (Fp{u64{5} << 61, -61}));
    EXPECT_PANIC(rawfp::big_to_fp(Big32x40::from_u64(0)), "big_to_fp: unexpectedly, input is zero");
}

TEST(BuildingBlocks, MakeRatioCancelsTwos) {
    struct Case {
        i16 e, k;
        u64 x, y;  // the factors x and y are multiplied by
    };
    // The ratio x / y is multiplied by 10^e / 2^k with the common twos taken out. For e = 3 and k
    // = 5 that is 1000 / 32 = 125 / 4; for e = -3 and k = -5 it is 32 / 1000 = 4 / 125.
    const Case cases[] = {{3, 5, 125, 4}, {-3, -5, 4, 125}, {5, 3, 3125 * 4, 1}, {3, -2, 125 * 32, 1},
                          {-3, 2, 1, 125 * 32}, {0, 0, 1, 1}, {-5, -3, 1, 3125 * 4}};
    for (const Case& c : cases) {
        Big32x40 x = Big32x40::from_small(7), y = Big32x40::from_small(11);
        dec2flt::algorithm::make_ratio(x, y, c.e, c.k);
        EXPECT_TRUE(x == Big32x40::from_u64(7 * c.x)) << c.e << " " << c.k;
        EXPECT_TRUE(y == Big32x40::from_u64(11 * c.y)) << c.e << " " << c.k;
    }
}

TEST(BuildingBlocks, PowerOfTenTable) {
    using kelp::core::num::Fp;
    namespace algorithm = dec2flt::algorithm;
    // Entries are f * 2^e with the top bit of f set, so 10^0 is 2^63 * 2^-63. The exponents -305
    // to 305 make 611 entries; 306 gives index 306 + 305 = 611, one past the end, while -306 is
    // stopped by an assertion.
    EXPECT_EQ(algorithm::power_of_ten(-305), (Fp{0xe0b62e2929aba83cull, -1077}));
    EXPECT_EQ(algorithm::power_of_ten(0), (Fp{0x8000000000000000ull, -63}));
    EXPECT_EQ(algorithm::power_of_ten(305), (Fp{0x91d28b7416cdd27eull, 950}));
    EXPECT_EQ(algorithm::power_of_ten(19), (Fp{0x8ac7230489e80000ull, 0}));  // 10^19 is exact
    EXPECT_PANIC(algorithm::power_of_ten(-306), "assertion failed: e >= table::MIN_E");
    EXPECT_PANIC(algorithm::power_of_ten(306), "index out of bounds: the len is 611 but the index is 611");
}

TEST(BuildingBlocks, RawFloat) {
    using R = dec2flt::rawfp::RawFloat<f64>;
    using R32 = dec2flt::rawfp::RawFloat<f32>;
    const f64 inf = ::std::numeric_limits<f64>::infinity();
    EXPECT_EQ(R::classify(::std::numeric_limits<f64>::quiet_NaN()), FpCategory::Nan);
    EXPECT_EQ(R::classify(-inf), FpCategory::Infinite);
    EXPECT_EQ(R::classify(-0.0), FpCategory::Zero);
    EXPECT_EQ(R::classify(5e-324), FpCategory::Subnormal);
    EXPECT_EQ(R::classify(1.0), FpCategory::Normal);
    EXPECT_EQ(R32::classify(1e-45f), FpCategory::Subnormal);
    EXPECT_EQ(::std::string(KELP_FORMAT("{:?} {:?}", FpCategory::Subnormal, FpCategory::Nan).as_str().view()),
              "Subnormal Nan");
    EXPECT_EQ(R::integer_decode(-1.5), (dec2flt::rawfp::IntegerDecoded{0x18000000000000ull, -52, -1}));
    // The value is mantissa * 2^exponent * sign. The smallest subnormal, 2^-1074, comes out as 2 *
    // 2^-1075: its stored mantissa 1 is doubled and the exponent is one lower.
    EXPECT_EQ(R::integer_decode(5e-324), (dec2flt::rawfp::IntegerDecoded{2, -1075, 1}));
    EXPECT_EQ(R32::integer_decode(1.0f), (dec2flt::rawfp::IntegerDecoded{u64{1} << 23, -23, 1}));
    EXPECT_EQ(R::unpack(2.0), (dec2flt::rawfp::Unpacked::new_(u64{1} << 52, -51)));
    EXPECT_EQ(R::from_int(9007199254740993ull), 9007199254740992.0);  // ties to even
    // 16777219 is 2^24 + 3, halfway between the f32 neighbours 2^24 + 2 and 2^24 + 4. The upper
    // one is even, so this tie goes up, while the f64 tie above goes down.
    EXPECT_EQ(R32::from_int(16777219ull), 16777220.0f);
    // 10^22 and 10^10 are the largest powers of ten that f64 and f32 hold exactly, since 5^22 is
    // below 2^53 and 5^10 below 2^24. Counting 10^0 that makes 23 and 11 entries, and the next
    // index panics.
    EXPECT_EQ(R::short_fast_pow10(22), 1e22);
    EXPECT_EQ(R32::short_fast_pow10(10), 1e10f);
    EXPECT_PANIC(R::short_fast_pow10(23), "index out of bounds: the len is 23 but the index is 23");
    EXPECT_PANIC(R32::short_fast_pow10(11), "index out of bounds: the len is 11 but the index is 11");
    EXPECT_EQ(R::to_bits(1.0), 0x3FF0000000000000ull);
    EXPECT_EQ(R32::from_bits(0x7F800000u), ::std::numeric_limits<f32>::infinity());
}

TEST(ParseFloatError, TextsAndForms) {
    using dec2flt::ParseFloatError;
    EXPECT_EQ(dec2flt::pfe_empty().description(), str("cannot parse float from empty string"));
    EXPECT_EQ(dec2flt::pfe_invalid().description(), str("invalid float literal"));
    // The message has 21 characters, so right-aligning it to a width of 24 puts three spaces in
    // front.
    EXPECT_EQ(::std::string(KELP_FORMAT("[{:>24}]", dec2flt::pfe_invalid()).as_str().view()), "[   invalid float literal]");
    EXPECT_EQ(::std::string(KELP_FORMAT("{:?}", dec2flt::pfe_empty()).as_str().view()), "ParseFloatError { kind: Empty }");
    EXPECT_EQ(::std::string(KELP_FORMAT("{:#?}", dec2flt::pfe_invalid()).as_str().view()),
              "ParseFloatError {\n    kind: Invalid,\n}");
}

}  // namespace
