/*
 * Checks how integers are read from text and converted between types. Results are first turned
 * into decimal text or an error name, so one table of edge cases can serve types from 8 to 128
 * bits. Two broader checks compare the parser with an independent answer: strtoll and strtoull on
 * random texts, and a digit-by-digit model on short texts in radix ten. The rest covers error
 * messages, the panic on a bad radix, and try_from.
 */
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "support/support.h"

using namespace kelp::prelude;
namespace num = kelp::core::num;
using kelp::core::str::parse;
using num::IntErrorKind;
using num::ParseIntError;

namespace {

// Decimal text of any width; 128-bit values go through plain division.
template <class T>
::std::string dec(T v) {
    bool neg = v < 0;
    // Negates in unsigned arithmetic, because the minimum of i128 has no positive counterpart and
    // negating it as a signed value would overflow. For i8, -128 widens to 2^128 - 128, and 0
    // minus that wraps to 128.
    u128 m = neg ? u128(0) - static_cast<u128>(v) : static_cast<u128>(v);
    ::std::string s;
    // Digits come out lowest first, so they go in at the front: 120 yields 0, then 2, then 1. The
    // test stands at the end so that zero still gives one digit.
    do {
        s.insert(s.begin(), char('0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    return neg ? "-" + s : s;
}

// The parse result as text: the value in decimal, or the error kind's name.
template <class T>
::std::string show(const Result<T, ParseIntError>& r) {
    if (r.is_ok()) return dec(r.value());
    return ::std::string(num::error::int_error_kind_name(r.error().kind()).view());
}

::std::string parse_as(::std::string_view type, str text, u32 radix) {
    // The type is a run-time name so that a table row can choose it. A name not listed here yields
    // a text that no row expects, so a misspelt row fails.
    if (type == "u8") return show(num::from_str_radix<u8>(text, radix));
    if (type == "u16") return show(num::from_str_radix<u16>(text, radix));
    if (type == "u32") return show(num::from_str_radix<u32>(text, radix));
    if (type == "u64") return show(num::from_str_radix<u64>(text, radix));
    if (type == "u128") return show(num::from_str_radix<u128>(text, radix));
    if (type == "usize") return show(num::from_str_radix<usize>(text, radix));
    if (type == "i8") return show(num::from_str_radix<i8>(text, radix));
    if (type == "i16") return show(num::from_str_radix<i16>(text, radix));
    if (type == "i32") return show(num::from_str_radix<i32>(text, radix));
    if (type == "i64") return show(num::from_str_radix<i64>(text, radix));
    if (type == "i128") return show(num::from_str_radix<i128>(text, radix));
    if (type == "isize") return show(num::from_str_radix<isize>(text, radix));
    return "unknown type";
}

str view(const ::std::string& s) { return str::from_utf8_unchecked(s.data(), s.size()); }

TEST(FromStrRadix, EdgeCases) {
    struct Case {
        const char* type;
        const char* text;
        u32 radix;
        const char* expected;
    };
    // Where a text has two faults, the expected error is the one met first from the left. For u8,
    // 2560x passes 255 at its third digit and overflows before the x is reached, while 4294967295x
    // still fits u32 when the x turns up. The expected value is decimal in any radix: zz in radix
    // 36 is 35 * 36 + 35 = 1295.
    const Case cases[] = {
        {"u8", "", 10, "Empty"},
        {"i64", "", 2, "Empty"},
        {"u32", "+", 10, "InvalidDigit"},
        {"u32", "-", 10, "InvalidDigit"},
        {"i32", "+", 10, "InvalidDigit"},
        {"i32", "-", 10, "InvalidDigit"},
        {"i8", "-128", 10, "-128"},
        {"i8", "127", 10, "127"},
        {"i8", "128", 10, "PosOverflow"},
        {"i8", "-129", 10, "NegOverflow"},
        {"i8", "-1000", 10, "NegOverflow"},
        {"u32", "-0", 10, "InvalidDigit"},
        {"u32", "-5", 10, "InvalidDigit"},
        {"u32", "+0", 10, "0"},
        {"u32", "007", 10, "7"},
        {"u8", "255", 10, "255"},
        {"u8", "256", 10, "PosOverflow"},
        {"u8", "2560x", 10, "PosOverflow"},
        {"u8", "260", 10, "PosOverflow"},
        {"u8", "0000000000000000000255", 10, "255"},
        {"u32", "1234567x9", 10, "InvalidDigit"},
        {"u32", "99999999999x", 10, "PosOverflow"},
        {"u32", "4294967295x", 10, "InvalidDigit"},
        {"u32", "4294967296", 10, "PosOverflow"},
        {"i32", "-99999999999x", 10, "NegOverflow"},
        {"i32", "-2147483648", 10, "-2147483648"},
        {"i32", "-2147483649", 10, "NegOverflow"},
        {"i32", "-21474836480000000000x", 10, "NegOverflow"},
        {"u32", " 1", 10, "InvalidDigit"},
        {"u32", "1 ", 10, "InvalidDigit"},
        {"u32", "1_000", 10, "InvalidDigit"},
        {"i32", "--1", 10, "InvalidDigit"},
        {"i32", "+-1", 10, "InvalidDigit"},
        {"i32", "1-", 10, "InvalidDigit"},
        {"u32", "1\xC3\xA9", 10, "InvalidDigit"},
        {"u32", "\xD9\xA3", 10, "InvalidDigit"},  // a non-ASCII digit
        {"u8", "fF", 16, "255"},
        {"u8", "100", 16, "PosOverflow"},
        {"u8", "0x1", 16, "InvalidDigit"},
        {"u32", "a", 10, "InvalidDigit"},
        {"u32", "9", 9, "InvalidDigit"},
        {"u32", "2", 2, "InvalidDigit"},
        {"u32", "zz", 36, "1295"},
        {"u32", "ZZ", 36, "1295"},
        {"u32", "{", 36, "InvalidDigit"},
        {"u32", "@", 36, "InvalidDigit"},
        {"u32", "/", 10, "InvalidDigit"},
        {"u32", ":", 10, "InvalidDigit"},
        {"i16", "-8000", 16, "-32768"},
        {"i16", "-8001", 16, "NegOverflow"},
        {"i16", "7fff", 16, "32767"},
        {"u64", "18446744073709551615", 10, "18446744073709551615"},
        {"u64", "18446744073709551616", 10, "PosOverflow"},
        {"u64", "99999999999999999999", 10, "PosOverflow"},
        {"u64", "1111111111111111111111111111111111111111111111111111111111111111", 2, "18446744073709551615"},
        {"u64", "11111111111111111111111111111111111111111111111111111111111111111", 2, "PosOverflow"},
        {"i64", "-9223372036854775808", 10, "-9223372036854775808"},
        {"i64", "-9223372036854775809", 10, "NegOverflow"},
        {"i64", "9223372036854775808", 10, "PosOverflow"},
        {"isize", "-9223372036854775808", 10, "-9223372036854775808"},
        {"usize", "18446744073709551615", 10, "18446744073709551615"},
        {"u128", "340282366920938463463374607431768211455", 10, "340282366920938463463374607431768211455"},
        {"u128", "340282366920938463463374607431768211456", 10, "PosOverflow"},
        {"u128", "ffffffffffffffffffffffffffffffff", 16, "340282366920938463463374607431768211455"},
        {"u128", "1ffffffffffffffffffffffffffffffff", 16, "PosOverflow"},
        {"u128", "f5lxx1zz5pnorynqglhzmsp33", 36, "340282366920938463463374607431768211455"},
        {"u128", "f5lxx1zz5pnorynqglhzmsp34", 36, "PosOverflow"},
        {"i128", "-170141183460469231731687303715884105728", 10, "-170141183460469231731687303715884105728"},
        {"i128", "-170141183460469231731687303715884105729", 10, "NegOverflow"},
        {"i128", "170141183460469231731687303715884105728", 10, "PosOverflow"},
        {"i128", "+170141183460469231731687303715884105727", 10, "170141183460469231731687303715884105727"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_as(c.type, str::from_c_str(c.text), c.radix), c.expected)
            << c.type << " from \"" << c.text << "\" in radix " << c.radix;
    }
}

TEST(FromStr, IntegersAreRadixTenAndNonZeroRejectsZero) {
    EXPECT_EQ(parse<i32>("-42").unwrap(), -42);
    EXPECT_EQ(parse<u16>("ff").unwrap_err(), ParseIntError(IntErrorKind::InvalidDigit));
    EXPECT_EQ(parse<num::NonZeroU32>("17").unwrap().get(), 17u);
    EXPECT_EQ(parse<num::NonZeroU32>("0").unwrap_err().kind(), IntErrorKind::Zero);
    // The sign is refused for an unsigned type before the value matters. The signed type below
    // accepts it, reads zero and then reports Zero.
    EXPECT_EQ(parse<num::NonZeroU32>("-1").unwrap_err().kind(), IntErrorKind::InvalidDigit);
    EXPECT_EQ(parse<num::NonZeroI32>("-0").unwrap_err().kind(), IntErrorKind::Zero);
    EXPECT_EQ(parse<num::NonZeroI8>("-128").unwrap().get(), -128);
    EXPECT_EQ(parse<num::NonZeroU8>("256").unwrap_err().kind(), IntErrorKind::PosOverflow);
    EXPECT_EQ(parse<num::NonZeroU128>("").unwrap_err().kind(), IntErrorKind::Empty);
    // Written as a difference because 9223372036854775808 does not fit long long, so there is no
    // such literal to negate.
    EXPECT_EQ(parse<long long>("-9223372036854775808").unwrap(), -9223372036854775807LL - 1);
    EXPECT_EQ(parse<unsigned long long>("18446744073709551616").unwrap_err().kind(), IntErrorKind::PosOverflow);
}

TEST(ParseIntError, Messages) {
    struct Case {
        IntErrorKind kind;
        const char* message;
    };
    const Case cases[] = {
        {IntErrorKind::Empty, "cannot parse integer from empty string"},
        {IntErrorKind::InvalidDigit, "invalid digit found in string"},
        {IntErrorKind::PosOverflow, "number too large to fit in target type"},
        {IntErrorKind::NegOverflow, "number too small to fit in target type"},
        {IntErrorKind::Zero, "number would be zero for non-zero type"},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseIntError(c.kind).description(), str::from_c_str(c.message));
    EXPECT_EQ(num::TryFromIntError().description(), str("out of range integral type conversion attempted"));
}

TEST(FromStrRadix, RadixOutOfRangePanicsBeforeLookingAtTheText) {
    // An empty text would otherwise give the error Empty, so the panic shows that the radix is
    // checked first. 37 and 1 lie just outside the two ends of the range.
    EXPECT_PANIC((void)num::from_str_radix<u8>("", 37), "from_str_radix_int: must lie in the range `[2, 36]` - found 37");
    EXPECT_PANIC((void)num::from_str_radix<i128>("1", 1), "from_str_radix_int: must lie in the range `[2, 36]` - found 1");
    EXPECT_PANIC((void)num::from_str_radix<u32>("", 0), "from_str_radix_int: must lie in the range `[2, 36]` - found 0");
}

TEST(FromStr, UnwrapReportsTheErrorRecord) {
    EXPECT_PANIC(parse<u8>("2560x").unwrap(),
                 "called `Result::unwrap()` on an `Err` value: ParseIntError { kind: PosOverflow }");
}

// Random texts over digits, letters and (for signed types) a leading '-': the accepted set and
// the values must agree with strtoll/strtoull plus a range check. White space, '+' and the "0x"
// prefix are left out because strto* accept them differently on purpose.
template <class T>
void agree_with_strto(::std::mt19937_64& rng, const char* type) {
    using Tr = num::detail::IntTraits<T>;
    const u32 radixes[] = {2, 8, 10, 16, 36};
    // Sixty characters, without x and X so that no text can start with 0x. Digits sit at 0 to 9
    // and lower case starts at 10, an order the index arithmetic below relies on.
    const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwyzABCDEFGHIJKLMNOPQRSTUVWYZ";
    for (u32 radix : radixes) {
        // One more than the radix, so radix 2 draws 0, 1 and an invalid 2. The pick below caps it
        // at ten to stay among the digits.
        u32 useful = radix <= 10 ? radix + 1 : 10 + (radix - 10) + 1;  // mostly valid digits
        for (int iter = 0; iter < 20000; ++iter) {
            ::std::string s;
            // strtoull accepts a minus sign and wraps the value, so unsigned types get none here.
            if (Tr::is_signed && rng() % 2) s += '-';
            // Reaches two digits more than the type has bits, so that even radix 2 can overflow:
            // for u8 the length runs from 1 to 10, and nine binary digits can be enough.
            usize len = 1 + rng() % (Tr::bits + 2);
            for (usize i = 0; i < len; ++i) {
                u32 k = static_cast<u32>(rng() % 64);
                char c = k < 60 ? alphabet[rng() % (useful < 10 ? useful : 10)] : alphabet[rng() % 60];
                // Turns about a third of the characters into valid letters. Radix 16 uses indexes
                // 10 to 15, a to f; radix 36 goes up to 35, one past z, which is A and a valid
                // digit too.
                if (radix > 10 && k % 3 == 0) c = alphabet[10 + rng() % (radix - 10)];
                if (radix > 10 && k % 5 == 0 && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
                s += c;
            }
            // The strto functions set errno on overflow but do not clear it on success, so a value
            // left by an earlier text would reject this one.
            errno = 0;
            char* end = nullptr;
            bool accepted;
            ::std::string value;
            if constexpr (Tr::is_signed) {
                long long v = ::std::strtoll(s.c_str(), &end, int(radix));
                // Accepting needs the whole text consumed, at least one digit, no overflow of long
                // long, and a value in T's range. For i8, 128 passes the first three and fails the
                // last.
                accepted = *end == '\0' && end != s.c_str() && errno == 0 && v >= (long long)Tr::MIN &&
                           v <= (long long)Tr::MAX;
                value = dec(v);
            } else {
                unsigned long long v = ::std::strtoull(s.c_str(), &end, int(radix));
                accepted = *end == '\0' && end != s.c_str() && errno == 0 && v <= (unsigned long long)Tr::MAX;
                value = dec(v);
            }
            auto r = num::from_str_radix<T>(view(s), radix);
            ASSERT_EQ(r.is_ok(), accepted) << type << " \"" << s << "\" radix " << radix;
            if (accepted) {
                ASSERT_EQ(dec(r.value()), value) << type << " \"" << s << "\" radix " << radix;
            }
        }
    }
}

TEST(FromStrRadix, AgreesWithStrtoOnAcceptedInputs) {
    ::std::mt19937_64 rng(42);
    // One seeded generator runs through these calls, so the texts repeat from run to run, and
    // adding or moving a call changes the texts of the types after it. The 128-bit types are
    // absent because strtoull cannot hold their values.
    agree_with_strto<u8>(rng, "u8");
    agree_with_strto<u16>(rng, "u16");
    agree_with_strto<u32>(rng, "u32");
    agree_with_strto<u64>(rng, "u64");
    agree_with_strto<i8>(rng, "i8");
    agree_with_strto<i16>(rng, "i16");
    agree_with_strto<i32>(rng, "i32");
    agree_with_strto<i64>(rng, "i64");
}

TEST(TryFrom, KeepsValuesThatFitAndRejectsTheRest) {
    using num::try_from;
    EXPECT_EQ(try_from<u8>(255).unwrap(), 255);
    EXPECT_TRUE(try_from<u8>(256).is_err());
    EXPECT_TRUE(try_from<u8>(-1).is_err());
    EXPECT_EQ(try_from<i8>(-128).unwrap(), -128);
    EXPECT_TRUE(try_from<i8>(-129).is_err());
    // As a bare bit pattern 128 would turn into -128, so the value itself has to be compared.
    EXPECT_TRUE(try_from<i8>(u64(128)).is_err());
    EXPECT_TRUE(try_from<u64>(i64(-1)).is_err());
    EXPECT_EQ(try_from<u64>(i64(0)).unwrap(), 0u);
    EXPECT_TRUE(try_from<i64>(~u64(0)).is_err());
    EXPECT_EQ(try_from<i64>(u64(1) << 62).unwrap(), i64(1) << 62);
    // The low 64 bits of 2^64 are zero, so plain truncation would give 0 instead of an error.
    EXPECT_TRUE(try_from<u64>(u128(1) << 64).is_err());
    EXPECT_EQ(try_from<u64>((u128(1) << 64) - 1).unwrap(), ~u64(0));
    EXPECT_TRUE(try_from<i128>(~u128(0)).is_err());
    EXPECT_EQ(try_from<u128>(num::detail::IntTraits<i128>::MAX).unwrap(), ~u128(0) >> 1);
    EXPECT_TRUE(try_from<u128>(num::detail::IntTraits<i128>::MIN).is_err());
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ(try_from<i16>(num::detail::IntTraits<i128>::MIN), (Result<i16, num::TryFromIntError>(Err(num::TryFromIntError()))));
}

}  // namespace

// Every text of one to five bytes over digits, their ASCII neighbours, signs and a byte with the
// top bit set against a digit-by-digit model: short texts take a path of their own, which loads
// several bytes at once. Each text sits in a heap block of its exact size, so that under the
// address sanitizer a load outside the text fails.
template <class T>
::std::string model_decimal(const ::std::string& s) {
    using Tr = num::detail::IntTraits<T>;
    if (s.empty()) return "Empty";
    usize i = 0;
    bool neg = false;
    // A plus is accepted for signed and unsigned types alike. For unsigned types a minus stays in
    // the text and fails as a digit, so -0 is InvalidDigit for u8.
    if (s[0] == '+') i = 1;
    else if (Tr::is_signed && s[0] == '-') neg = true, i = 1;
    if (i == s.size()) return "InvalidDigit";
    i128 v = 0;
    for (; i < s.size(); ++i) {
        // A byte with the top bit set is negative where char is signed and above '9' where it is
        // not, so it is refused either way.
        if (s[i] < '0' || s[i] > '9') return "InvalidDigit";
        v = v * 10 + (s[i] - '0');
        // Tested after each digit, so the first fault decides: for u8, 259 followed by a colon is
        // an overflow, not an invalid digit.
        if (!neg && v > static_cast<i128>(Tr::MAX)) return "PosOverflow";
        if (neg && -v < static_cast<i128>(Tr::MIN)) return "NegOverflow";
    }
    return dec(neg ? -v : v);
}

template <class T>
void short_texts_agree(const char* type) {
    // The slash and the colon sit just below 0 and just above 9. 0xB0 is the code of 0 with the
    // top bit set, which a check that dropped that bit would take for a digit.
    const char alphabet[] = {'0', '1', '2', '5', '9', '/', ':', '-', '+', '\xB0'};
    for (usize len = 1; len <= 5; ++len) {
        usize count = 1;
        for (usize i = 0; i < len; ++i) count *= sizeof alphabet;
        for (usize k = 0; k < count; ++k) {
            ::std::string s;
            // Reads k in base ten, lowest digit first, so distinct k give distinct texts: with
            // length 2, k = 12 picks entries 2 and 1 and yields 21. Length 5 alone makes 100000
            // texts.
            for (usize i = 0, m = k; i < len; ++i, m /= sizeof alphabet) s += alphabet[m % sizeof alphabet];
            ::std::unique_ptr<char[]> exact(new char[len]);
            ::std::memcpy(exact.get(), s.data(), len);
            ASSERT_EQ(parse_as(type, str::from_utf8_unchecked(exact.get(), len), 10), model_decimal<T>(s))
                << type << " \"" << s << "\"";
        }
    }
}

TEST(FromStrRadix, ShortDecimalTextsMatchADigitByDigitModel) {
    // A default text has no bytes at all (its start is null).
    EXPECT_EQ(parse_as("u64", str(), 10), "Empty");
    EXPECT_EQ(parse_as("i32", str(), 10), "Empty");
    // Five bytes can pass the limits of the 8-bit and 16-bit types, as 99999 is above 65535. u32
    // and i64 cannot overflow here, so they exercise digits and signs.
    short_texts_agree<u8>("u8");
    short_texts_agree<i8>("i8");
    short_texts_agree<u16>("u16");
    short_texts_agree<i16>("i16");
    short_texts_agree<u32>("u32");
    short_texts_agree<i64>("i64");
}
