/*
 * Checks how characters become digits and how strings become single characters. to_digit is
 * compared with a simple range-based definition over all radixes up to 36, then tried on
 * characters that only resemble digits and on a radix that is too large. Parsing must accept
 * exactly one character of any UTF-8 length and tell empty input from input that is too long.
 */
#include "support/support.h"

using namespace kelp::prelude;
using kelp::core::char_::to_digit;
using kelp::core::str::parse;

namespace {

// Every code point below 0x200 (and a few beyond) in every radix, against the plain definition.
TEST(ToDigit, MatchesTheDigitAndLetterRulesInEveryRadix) {
    for (u32 radix = 0; radix <= 36; ++radix) {
        for (u32 c = 0; c < 0x200; ++c) {
            i64 expected = -1;
            if (c >= '0' && c <= '9') expected = c - '0';
            if (c >= 'a' && c <= 'z') expected = c - 'a' + 10;
            if (c >= 'A' && c <= 'Z') expected = c - 'A' + 10;
            // A digit must be below the radix: 'g' is worth 16, so it counts in radix 17 but not
            // in 16. In radix 0 nothing is a digit.
            if (expected >= i64(radix)) expected = -1;
            Option<u32> got = to_digit(char32_t(c), radix);
            ASSERT_EQ(got.is_some() ? i64(got.unwrap()) : -1, expected) << "c=" << c << " radix=" << radix;
        }
    }
    EXPECT_TRUE(to_digit(U'\uFF11', 36).is_none());  // fullwidth one
    EXPECT_TRUE(to_digit(U'\U0010FFFF', 36).is_none());
    // 0x141 has the same low byte as 'A', so this fails if the character is narrowed to 8 bits
    // before the test.
    EXPECT_TRUE(to_digit(char32_t(0x41 + 0x100), 36).is_none());
}

TEST(ToDigit, RadixAboveThirtySixPanics) {
    EXPECT_PANIC(to_digit(U'1', 37), "to_digit: radix is too high (maximum 36)");
}

TEST(FromStrChar, ExactlyOneCharacter) {
    using kelp::core::char_::CharErrorKind;
    EXPECT_EQ(parse<char32_t>("a").unwrap(), U'a');
    EXPECT_EQ(parse<char32_t>("\xC3\xA9").unwrap(), U'\u00E9');
    EXPECT_EQ(parse<char32_t>("\xE2\x82\xAC").unwrap(), U'\u20AC');
    EXPECT_EQ(parse<char32_t>("\xF0\x9F\x98\x80").unwrap(), U'\U0001F600');
    EXPECT_EQ(parse<char32_t>("").unwrap_err().kind(), CharErrorKind::EmptyString);
    EXPECT_EQ(parse<char32_t>("ab").unwrap_err().kind(), CharErrorKind::TooManyChars);
    // Three bytes but two characters: the length of the first character has to be taken into
    // account before deciding that something follows it.
    EXPECT_EQ(parse<char32_t>("\xC3\xA9x").unwrap_err().kind(), CharErrorKind::TooManyChars);
    EXPECT_EQ(parse<char32_t>("").unwrap_err().description(), str("cannot parse char from empty string"));
    EXPECT_EQ(parse<char32_t>("ab").unwrap_err().description(), str("too many characters in string"));
}

}  // namespace
