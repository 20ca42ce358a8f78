/*
 * Checks the text that integers, non-zero integers and conversion errors produce under the format
 * placeholders. Most tests fill a table that pairs a formatted result with its expected string and
 * hand it to the shared check helper together with the number of rows. The sink test goes one
 * level lower: it builds a Formatter over a Sink and calls the formatting traits directly, so that
 * it can make a chosen write fail. The last integer tests call the digit table, the decimal writer
 * and the radix digit mapping without a formatter, which separates a wrong digit from wrong
 * padding.
 */
#include <cstring>

#include "core/fmt/fmt_support.h"

using namespace kelp::prelude;
namespace kfmt = kelp::core::fmt;
namespace knum = kelp::core::fmt::num;
using fmt_test::Sink;

namespace {

using fmt_test::Case;
using fmt_test::check;
using fmt_test::text;

// Complementing an unsigned zero sets all 128 bits.
constexpr u128 U128_MAX = ~u128(0);
// The shift is done on the unsigned type and only then converted, which gives the bit pattern with
// just the sign bit set, -2^127.
constexpr i128 I128_MIN = static_cast<i128>(u128(1) << 127);
// 10^19 is the largest power of ten that fits in 64 bits. The constant is typed u128 so that
// products such as TEN_19 * TEN_19 (10^38) and three times that are computed in 128 bits, still
// below the maximum of about 3.4 * 10^38.
constexpr u128 TEN_19 = 10'000'000'000'000'000'000u;

TEST(IntegerForms, OneLineOfMixedPlaceholders) {
    // The width in {:#010x} includes the prefix: "0x" takes two of the ten columns and zeros fill
    // the digits up to eight. For 1250 with one decimal the exact mantissa 1.25 is a tie, and the
    // expected 1.3 shows that ties go up, not to the even digit.
    EXPECT_EQ(text(KELP_FORMAT("{:#010x}|{:+}|{:e}|{:.1e}|{}", 42, 0, 1234, 1250, (u128)-1)),
              "0x0000002a|+0|1.234e3|1.3e3|340282366920938463463374607431768211455");
}

TEST(IntegerDisplay, ExtremesAndTheTenToTheNineteenSplit) {
    // The minimum values are written as -MAX - 1 because the positive literal 9223372036854775808
    // does not fit a signed 64-bit type. The rows around powers of ten change the digit count by
    // one, as 9999 does to 10000. The rows around 10^19 and 10^38 change how many 19-digit groups
    // a number has, so a lost inner zero would show there.
    const Case cases[] = {
        {KELP_FORMAT("{}", u8(0)), "0"},
        {KELP_FORMAT("{}", i8(-128)), "-128"},
        {KELP_FORMAT("{}", i16(-32768)), "-32768"},
        {KELP_FORMAT("{}", i32(-2147483647 - 1)), "-2147483648"},
        {KELP_FORMAT("{}", i64(-9223372036854775807 - 1)), "-9223372036854775808"},
        {KELP_FORMAT("{}", isize(-9223372036854775807 - 1)), "-9223372036854775808"},
        {KELP_FORMAT("{}", ~u64(0)), "18446744073709551615"},
        {KELP_FORMAT("{}", ~usize(0)), "18446744073709551615"},
        {KELP_FORMAT("{}", U128_MAX), "340282366920938463463374607431768211455"},
        {KELP_FORMAT("{}", I128_MIN), "-170141183460469231731687303715884105728"},
        {KELP_FORMAT("{}", static_cast<i128>(U128_MAX >> 1)), "170141183460469231731687303715884105727"},
        {KELP_FORMAT("{}", u128(0)), "0"},
        {KELP_FORMAT("{}", TEN_19 - 1), "9999999999999999999"},
        {KELP_FORMAT("{}", TEN_19), "10000000000000000000"},
        {KELP_FORMAT("{}", TEN_19 + 1), "10000000000000000001"},
        {KELP_FORMAT("{}", TEN_19 * TEN_19), "100000000000000000000000000000000000000"},
        {KELP_FORMAT("{}", TEN_19 * TEN_19 - 1), "99999999999999999999999999999999999999"},
        {KELP_FORMAT("{}", TEN_19 * TEN_19 * 3), "300000000000000000000000000000000000000"},
        {KELP_FORMAT("{}", (u128(1) << 83) - 1), "9671406556917033397649407"},
        {KELP_FORMAT("{}", u128(1) << 83), "9671406556917033397649408"},
        {KELP_FORMAT("{}", (u128(1) << 83) + 1), "9671406556917033397649409"},
        {KELP_FORMAT("{}", u128(~u64(0))), "18446744073709551615"},
        {KELP_FORMAT("{}", u128(~u64(0)) + 1), "18446744073709551616"},
        {KELP_FORMAT("{}", u64(10000)), "10000"},
        {KELP_FORMAT("{}", u64(9999)), "9999"},
        {KELP_FORMAT("{}", u64(100)), "100"},
        {KELP_FORMAT("{}", u64(99)), "99"},
        {KELP_FORMAT("{}", u64(10)), "10"},
        {KELP_FORMAT("{}", u64(9)), "9"},
        {KELP_FORMAT("{}", 10000000000000000ull), "10000000000000000"},
        {KELP_FORMAT("{}", 9999999999999999ull), "9999999999999999"},
        {KELP_FORMAT("{}", 100000000ull), "100000000"},
        {KELP_FORMAT("{}", 99999999ull), "99999999"},
    };
    // The row count comes from the array itself, so rows can be added or removed without touching
    // this line.
    check(cases, sizeof cases / sizeof cases[0]);
}

// Near each multiple q * 10^19 the quotient must be q exactly, on both sides of 2^83.
TEST(IntegerDisplay, SplitIsExactAroundEveryQuotientBoundary) {
    // 2^83 / 10^19 is about 967140.66, so the multiples of 967140 and 967141 lie just below and
    // just above 2^83. The later entries test quotients at and above 2^64, which no longer fit in
    // 64 bits. The last is the largest possible quotient; its multiple leaves more than 2 below
    // the maximum, so adding delta does not overflow.
    const u128 quotients[] = {1, 2, 999, 967140, 967141, u128(1) << 63, ~u64(0), u128(~u64(0)) + 1,
                              TEN_19 - 1, TEN_19, TEN_19 + 1, U128_MAX / TEN_19};
    for (u128 q : quotients) {
        for (int delta = -2; delta <= 2; ++delta) {
            // Going through i128 sign-extends the delta, so -2 becomes 2^128 - 2 and the unsigned
            // addition wraps round to a subtraction. The smallest multiple is 10^19, so the result
            // itself does not go below zero.
            u128 n = q * TEN_19 + static_cast<u128>(static_cast<i128>(delta));
            // Independent reference: plain 128-bit division, printed in 19-digit chunks.
            char expect[64];
            // Both parts of the split matter for the casts below: lo is under 10^19 and so fits 64
            // bits, while hi can reach about 3.4 * 10^19 and may need a second split.
            u128 hi = n / TEN_19, lo = n % TEN_19;
            // Groups after the first are padded to 19 digits, or inner zeros would vanish. For n =
            // 10^38, hi is 10^19, so the three groups are 1, 0 and 0, printed as a 1 followed by
            // 38 zeros. Without the padding the result would be "100".
            if (hi / TEN_19 != 0)
                snprintf(expect, sizeof expect, "%llu%019llu%019llu", (unsigned long long)(hi / TEN_19),
                         (unsigned long long)(hi % TEN_19), (unsigned long long)lo);
            else if (hi != 0)
                snprintf(expect, sizeof expect, "%llu%019llu", (unsigned long long)hi, (unsigned long long)lo);
            else
                snprintf(expect, sizeof expect, "%llu", (unsigned long long)lo);
            EXPECT_EQ(text(KELP_FORMAT("{}", n)), expect);
        }
    }
}

// Negative values are shown as the bit pattern of their own width, not widened first: i8(-1) gives
// "ff" and i128(-1) gives 32 digits. In octal 128 is not a multiple of 3, so the maximum starts
// with a 3 for the two bits left over, followed by 42 sevens. When centring leaves an odd number
// of columns the extra one goes to the right: "0xFF" in nine columns gets two before and three
// after.
TEST(IntegerRadix, FormsPrefixesAndTwosComplement) {
    const Case cases[] = {
        {KELP_FORMAT("{:b}", 0), "0"},
        {KELP_FORMAT("{:o}", 0), "0"},
        {KELP_FORMAT("{:x}", 0), "0"},
        {KELP_FORMAT("{:X}", 0), "0"},
        {KELP_FORMAT("{:#b}", 0), "0b0"},
        {KELP_FORMAT("{:#o}", 0), "0o0"},
        {KELP_FORMAT("{:#x}", 0), "0x0"},
        {KELP_FORMAT("{:b}", i8(-1)), "11111111"},
        {KELP_FORMAT("{:o}", i8(-1)), "377"},
        {KELP_FORMAT("{:x}", i8(-1)), "ff"},
        {KELP_FORMAT("{:X}", i8(-1)), "FF"},
        {KELP_FORMAT("{:#X}", i8(-1)), "0xFF"},
        {KELP_FORMAT("{:x}", i16(-2)), "fffe"},
        {KELP_FORMAT("{:x}", i32(-1)), "ffffffff"},
        {KELP_FORMAT("{:x}", i64(-1)), "ffffffffffffffff"},
        {KELP_FORMAT("{:x}", i128(-1)), "ffffffffffffffffffffffffffffffff"},
        {KELP_FORMAT("{:X}", u128(0xABCDEF) << 100), "ABCDEF0000000000000000000000000"},
        {KELP_FORMAT("{:o}", U128_MAX), "3777777777777777777777777777777777777777777"},
        {KELP_FORMAT("{:#010x}", 42), "0x0000002a"},
        {KELP_FORMAT("{:+x}", 255), "+ff"},
        {KELP_FORMAT("{:#10b}", 5), "     0b101"},
        {KELP_FORMAT("{:<#8o}", 8), "0o10    "},
        {KELP_FORMAT("{:^#9X}", 255), "  0xFF   "},
        {KELP_FORMAT("{:*>6x}", 255), "****ff"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
    // Base 2 gives the longest digit strings, 128 characters, so these two values need the whole
    // length a 128-bit number can take. Their expected strings are built at run time.
    EXPECT_EQ(text(KELP_FORMAT("{:b}", I128_MIN)), "1" + ::std::string(127, '0'));
    EXPECT_EQ(text(KELP_FORMAT("{:b}", U128_MAX)), ::std::string(128, '1'));
}

// The x? and X? flags turn a debug request into hexadecimal, and the two's complement rule applies
// there too: i8(-5) is 256 - 5 = 251, "fb". Without those flags debug output equals display
// output, width included. The non-zero wrappers must print just like the integer they hold.
TEST(IntegerDebug, HonoursTheHexDebugFlags) {
    const Case cases[] = {
        {KELP_FORMAT("{:?}", 255), "255"},
        {KELP_FORMAT("{:x?}", 255), "ff"},
        {KELP_FORMAT("{:X?}", 255), "FF"},
        {KELP_FORMAT("{:#x?}", 255), "0xff"},
        {KELP_FORMAT("{:?}", i8(-5)), "-5"},
        {KELP_FORMAT("{:x?}", i8(-5)), "fb"},
        {KELP_FORMAT("{:5?}", 42u), "   42"},
        {KELP_FORMAT("{:?}", I128_MIN), "-170141183460469231731687303715884105728"},
        {KELP_FORMAT("{:?}", kelp::core::num::NonZeroU32::new_unchecked(7)), "7"},
        {KELP_FORMAT("{:#x}", kelp::core::num::NonZeroI8::new_unchecked(-1)), "0xff"},
        {KELP_FORMAT("{:>4}", kelp::core::num::NonZeroU8::new_unchecked(9)), "   9"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

// Without a precision, trailing zeros move into the exponent, so 1200 becomes 1.2e3. With one, the
// digits are cut or filled with zeros to that count, so 12 at three decimals is 1.200e1. Rounding
// can carry through every digit: 995 at one decimal is 9.95, which goes up to 10.0 and must come
// out as 1.0e3, not 10.0e2. Zero padding goes between the sign and the mantissa, as in -001.234e3.
TEST(IntegerExp, MantissaExponentPrecisionAndCarry) {
    const Case cases[] = {
        {KELP_FORMAT("{:e}", 1234), "1.234e3"},
        {KELP_FORMAT("{:e}", 1200), "1.2e3"},
        {KELP_FORMAT("{:e}", 1000), "1e3"},
        {KELP_FORMAT("{:e}", 5), "5e0"},
        {KELP_FORMAT("{:e}", 0), "0e0"},
        {KELP_FORMAT("{:e}", 10), "1e1"},
        {KELP_FORMAT("{:E}", 1234), "1.234E3"},
        {KELP_FORMAT("{:e}", -1234), "-1.234e3"},
        {KELP_FORMAT("{:+e}", 1234), "+1.234e3"},
        {KELP_FORMAT("{:e}", i8(-128)), "-1.28e2"},
        {KELP_FORMAT("{:e}", ~u64(0)), "1.8446744073709551615e19"},
        {KELP_FORMAT("{:e}", 10000000000000000000ull), "1e19"},
        {KELP_FORMAT("{:e}", U128_MAX), "3.40282366920938463463374607431768211455e38"},
        {KELP_FORMAT("{:E}", I128_MIN), "-1.70141183460469231731687303715884105728E38"},
        {KELP_FORMAT("{:e}", TEN_19 * TEN_19), "1e38"},
        {KELP_FORMAT("{:.2e}", 123456), "1.23e5"},
        {KELP_FORMAT("{:.1e}", 1250), "1.3e3"},
        {KELP_FORMAT("{:.1e}", 1249), "1.2e3"},
        {KELP_FORMAT("{:.3e}", 12), "1.200e1"},
        {KELP_FORMAT("{:.1e}", 995), "1.0e3"},
        {KELP_FORMAT("{:.0e}", 123), "1e2"},
        {KELP_FORMAT("{:.0e}", 99), "1e2"},
        {KELP_FORMAT("{:.1e}", 1000), "1.0e3"},
        {KELP_FORMAT("{:.0e}", 0), "0e0"},
        {KELP_FORMAT("{:.2e}", 0), "0.00e0"},
        {KELP_FORMAT("{:.1e}", 1451), "1.5e3"},
        {KELP_FORMAT("{:.0e}", ~u64(0)), "2e19"},
        {KELP_FORMAT("{:.3e}", 99999), "1.000e5"},
        {KELP_FORMAT("{:.1e}", U128_MAX), "3.4e38"},
        {KELP_FORMAT("{:.0e}", TEN_19 * TEN_19 * 3 - 1), "3e38"},
        {KELP_FORMAT("{:.40e}", 7), "7.0000000000000000000000000000000000000000e0"},
        {KELP_FORMAT("{:10e}", 1234), "   1.234e3"},
        {KELP_FORMAT("{:<10e}", 1234), "1.234e3   "},
        {KELP_FORMAT("{:010e}", -1234), "-001.234e3"},
        {KELP_FORMAT("{:+010.1e}", 995), "+00001.0e3"},
        {KELP_FORMAT("{:*^12.1E}", 995), "***1.0E3****"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

// The sink's error comes back unchanged from every form, at whichever write it happens.
TEST(IntegerForms, SinkFailuresPropagate) {
    using Form = kfmt::Result (*)(kfmt::Formatter&);
    // The lambdas capture nothing, so they convert to the plain function pointer type and can
    // share one array. Each calls a trait directly on the formatter that the loop has set up.
    const Form forms[] = {
        [](kfmt::Formatter& f) { return kfmt::Display<i32>::fmt(-7, f); },
        [](kfmt::Formatter& f) { return kfmt::Display<u128>::fmt(~u128(0), f); },
        [](kfmt::Formatter& f) { return kfmt::LowerHex<u128>::fmt(u128(1) << 100, f); },
        [](kfmt::Formatter& f) { return kfmt::Binary<i8>::fmt(-1, f); },
        [](kfmt::Formatter& f) { return kfmt::LowerExp<u64>::fmt(1234, f); },
        [](kfmt::Formatter& f) { return kfmt::UpperExp<i128>::fmt(-5, f); },
    };
    // The second set turns on sign, prefix and zero padding together, which gives output with more
    // parts to write than the plain set.
    const u32 flag_sets[] = {0, kfmt::FLAG_SIGN_AWARE_ZERO_PAD | kfmt::FLAG_ALTERNATE | kfmt::FLAG_SIGN_PLUS};
    for (Form form : forms) {
        for (u32 flags : flag_sets) {
            // Zero stands for no width. A width of 60 exceeds the longest output here, 39 digits
            // and a sign, so it forces padding for each form, while 12 pads only the shorter ones.
            for (usize width : {0, 12, 60}) {
                // Sets up the same formatter for each attempt, so that only the failing write
                // differs between the counting run and the failing ones.
                auto run = [&](int fail_at, Sink& s) {
                    s.fail_at = fail_at;
                    kfmt::Formatter f(s);
                    f.set_flags(flags);
                    if (width != 0) f.set_width(Some(width));
                    f.set_align(Some(kfmt::Alignment::Center));
                    return form(f);
                };
                Sink ok;
                // A first run with fail_at 0 must succeed, as it supplies the number of writes for
                // the loop below. The assertion ends the test if it fails, because the count would
                // then mean nothing.
                ASSERT_TRUE(run(0, ok).is_ok());
                int writes = ok.str_calls + ok.char_calls;
                for (int k = 1; k <= writes; ++k) {
                    // A new sink for each k keeps the calls of an earlier attempt out of this one.
                    Sink s;
                    EXPECT_TRUE(run(k, s).is_err()) << "write " << k << " of " << writes;
                }
            }
        }
    }
}

TEST(DecDigitsLut, HoldsEveryPairInOrder) {
    // The pair for k sits at offset 2k, tens digit first: 7 is stored as '0' at index 14 and '7'
    // at index 15.
    for (usize k = 0; k < 100; ++k) {
        // Two digits and the terminating null that snprintf writes.
        char pair[3];
        snprintf(pair, sizeof pair, "%02zu", k);
        EXPECT_EQ(knum::DEC_DIGITS_LUT[2 * k], pair[0]);
        EXPECT_EQ(knum::DEC_DIGITS_LUT[2 * k + 1], pair[1]);
    }
}

TEST(ParseU64Into, WritesBeforeTheCursorAndMovesIt) {
    // Zero must still give one digit. The other values sit on both sides of a change at 4, 8 and
    // 16 digits, and the last has the full 20.
    const u64 values[] = {0, 7, 42, 100, 9999, 10000, 99999999, 100000000, 9999999999999999ull, 10000000000000000ull,
                          ~u64(0)};
    for (u64 v : values) {
        ::std::array<u8, 39> buf;
        // The filler makes any byte written outside the digits visible in the comparison below.
        buf.fill('#');
        // Digits go below the cursor, which ends on the first of them. For 42 it moves from 30 to
        // 28, leaving 28 fillers, "42" and the 9 fillers from index 30 up.
        usize curr = 30;
        knum::parse_u64_into(v, buf, &curr);
        ::std::string digits = ::std::to_string(v);
        EXPECT_EQ(curr, 30 - digits.size());
        EXPECT_EQ(::std::string(reinterpret_cast<const char*>(buf.data()), 39),
                  ::std::string(curr, '#') + digits + ::std::string(9, '#'));
    }
}

TEST(ParseU64Into, NeedsRoomForTwentyDigits) {
    ::std::array<u8, 39> buf{};
    // The room is checked against the longest 64-bit number, not the value at hand: 1 needs a
    // single byte, yet a cursor of 19 is refused.
    usize curr = 19;
    EXPECT_PANIC(knum::parse_u64_into(1, buf, &curr), "assertion failed: *curr > 19");
}

// The template arguments are the radix types of the num namespace, not the formatting traits of
// the same names used in the sink test. Values from 10 up map to letters in the case of the radix.
TEST(GenericRadix, DigitMapsValuesBelowTheBase) {
    EXPECT_EQ(knum::GenericRadix<knum::Binary>::digit(1), '1');
    EXPECT_EQ(knum::GenericRadix<knum::Octal>::digit(7), '7');
    EXPECT_EQ(knum::GenericRadix<knum::LowerHex>::digit(11), 'b');
    EXPECT_EQ(knum::GenericRadix<knum::UpperHex>::digit(15), 'F');
}

// The first value past the end is the base itself, so 2 is already refused for binary. The message
// names the inclusive range, which ends at base minus one.
TEST(GenericRadix, DigitOutsideTheBasePanics) {
    EXPECT_PANIC(knum::GenericRadix<knum::Binary>::digit(2), "number not in the range 0..=1: 2");
    EXPECT_PANIC(knum::GenericRadix<knum::Octal>::digit(8), "number not in the range 0..=7: 8");
    EXPECT_PANIC(knum::GenericRadix<knum::UpperHex>::digit(200), "number not in the range 0..=15: 200");
}

TEST(ParseErrors, DisplayPadsTheMessageAndDebugShowsTheRecord) {
    using kelp::core::num::IntErrorKind;
    using kelp::core::num::ParseIntError;
    // Messages obey the string options: the 29 characters of the invalid digit text get three
    // spaces to reach 32, and a precision of 6 cuts the overflow text to "number". In {:-<40} the
    // dash is a fill, not a sign flag, because an alignment follows it. Debug output shows the
    // record with its field, and the # form puts each field on its own line with a trailing comma.
    const Case cases[] = {
        {KELP_FORMAT("{}", ParseIntError(IntErrorKind::Empty)), "cannot parse integer from empty string"},
        {KELP_FORMAT("{}", ParseIntError(IntErrorKind::Zero)), "number would be zero for non-zero type"},
        {KELP_FORMAT("[{:>32}]", ParseIntError(IntErrorKind::InvalidDigit)), "[   invalid digit found in string]"},
        {KELP_FORMAT("[{:.6}]", ParseIntError(IntErrorKind::PosOverflow)), "[number]"},
        {KELP_FORMAT("{:?}", ParseIntError(IntErrorKind::InvalidDigit)), "ParseIntError { kind: InvalidDigit }"},
        {KELP_FORMAT("{:?}", ParseIntError(IntErrorKind::NegOverflow)), "ParseIntError { kind: NegOverflow }"},
        {KELP_FORMAT("{:#?}", ParseIntError(IntErrorKind::Empty)), "ParseIntError {\n    kind: Empty,\n}"},
        {KELP_FORMAT("{:?}", IntErrorKind::PosOverflow), "PosOverflow"},
        {KELP_FORMAT("{}", kelp::core::num::TryFromIntError()), "out of range integral type conversion attempted"},
        {KELP_FORMAT("{:?}", kelp::core::num::TryFromIntError()), "TryFromIntError(())"},
        {KELP_FORMAT("{}", kelp::core::str::ParseBoolError()), "provided string was not `true` or `false`"},
        {KELP_FORMAT("{:?}", kelp::core::str::ParseBoolError()), "ParseBoolError { _priv: () }"},
        {KELP_FORMAT("{:-<40}", kelp::core::char_::ParseCharError(kelp::core::char_::CharErrorKind::EmptyString)),
         "cannot parse char from empty string-----"},
        {KELP_FORMAT("{}", kelp::core::char_::ParseCharError(kelp::core::char_::CharErrorKind::TooManyChars)),
         "too many characters in string"},
        {KELP_FORMAT("{:?}", kelp::core::char_::ParseCharError(kelp::core::char_::CharErrorKind::TooManyChars)),
         "ParseCharError { kind: TooManyChars }"},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
