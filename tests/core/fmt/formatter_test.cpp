/*
 * Drives Formatter directly through its setters, along with the number parts and the character
 * counter, and compares what reaches a recording sink. Each table row gets a new Sink and
 * Formatter, because a Sink goes on appending for as long as it lives; the options are set first,
 * then one call produces the text. Several tests also read the options back afterwards, since zero
 * fill and the pointer form must not leave changes behind on success. The two randomised tests use
 * fixed seeds and compare with deliberately plain reference code, so a failure repeats on the next
 * run.
 */
#include <cstring>
#include <random>

#include "core/fmt/fmt_support.h"
#include "core/src/fmt/char_count.h"

using namespace kelp::prelude;
namespace kfmt = kelp::core::fmt;
using fmt_test::Sink;

namespace {

// Width and precision count characters, not bytes, and None switches the option off.
struct PadCase {
    const char* text;
    Option<usize> width;
    Option<usize> precision;
    char32_t fill;
    Option<kfmt::Alignment> align;
    const char* expected;
};

constexpr auto L = kfmt::Alignment::Left;
constexpr auto R = kfmt::Alignment::Right;
constexpr auto C = kfmt::Alignment::Center;

TEST(Formatter, PadHonoursWidthPrecisionFillAndAlignment) {
    // Precision cuts first and width then pads what is left: "héllo" with precision 2 and width 4
    // becomes "hé" and two spaces. Width never cuts, as "abc" in width 1 shows. With no alignment
    // the text goes left, and centring 3 fill characters puts 1 before and 2 after.
    const PadCase cases[] = {
        {"héllo", Some(usize{4}), Some(usize{2}), U' ', None, "hé  "},
        {"héllo", None, Some(usize{0}), U' ', None, ""},
        {"héllo", Some(usize{3}), Some(usize{0}), U'*', None, "***"},
        {"héllo", None, Some(usize{9}), U' ', None, "héllo"},
        {"ab", Some(usize{5}), None, U' ', Some(C), " ab  "},
        {"ab", Some(usize{4}), None, U'-', Some(R), "--ab"},
        {"ab", Some(usize{4}), None, U'-', Some(L), "ab--"},
        {"ab", Some(usize{4}), None, U'-', None, "ab--"},
        {"ab", Some(usize{4}), None, U'\u2014', Some(R), "——ab"},
        {"ab", Some(usize{2}), None, U'-', Some(R), "ab"},
        {"abc", Some(usize{1}), None, U'-', Some(R), "abc"},
        {"é", Some(usize{9}), None, U'-', Some(C), "----é----"},
    };
    for (const PadCase& c : cases) {
        Sink s;
        kfmt::Formatter f(s);
        f.set_width(c.width);
        f.set_precision(c.precision);
        f.set_fill(c.fill);
        f.set_align(c.align);
        EXPECT_TRUE(f.pad(str::from_c_str(c.text)).is_ok());
        EXPECT_EQ(s.out, c.expected) << "text " << c.text;
    }
}

// Straightforward pad: decode into code points, cut, pad.
::std::string reference_pad(const ::std::u32string& text, Option<usize> width, Option<usize> precision, char32_t fill,
                            Option<kfmt::Alignment> align) {
    ::std::u32string t = text;
    // The size test is needed because resize would otherwise lengthen a short text with null
    // characters.
    if (precision && t.size() > *precision) t.resize(*precision);
    usize pre = 0, post = 0;
    // The comparison also keeps the unsigned subtraction below from wrapping when the text is
    // already wide enough.
    if (width && t.size() < *width) {
        usize k = *width - t.size();
        // Text defaults to the left, unlike pad_integral, which defaults to the right.
        kfmt::Alignment a = align ? *align : L;
        if (a == L) post = k;
        else if (a == R) pre = k;
        else pre = k / 2, post = k - k / 2;
    }
    ::std::u32string all = ::std::u32string(pre, fill) + t + ::std::u32string(post, fill);
    ::std::string out;
    for (char32_t c : all) {
        u8 buf[4];
        usize n = kelp::core::char_::encode_utf8_raw(c, buf);
        out.append(reinterpret_cast<char*>(buf), n);
    }
    return out;
}

TEST(Formatter, PadMatchesReferenceOnRandomInputs) {
    ::std::mt19937 rng(7);
    // The alphabet has encodings of one to four bytes, so a count of bytes would give a wrong
    // width. The combining accent U+0301 counts as a character of its own.
    const char32_t alphabet[] = {U'a', U'Z', U'é', U'€', U'😀', U' ', U'\u0301'};
    const char32_t fills[] = {U' ', U'*', U'\u2014', U'😀'};
    for (int iter = 0; iter < 3000; ++iter) {
        ::std::u32string text;
        for (int n = rng() % 12; n > 0; --n) text += alphabet[rng() % 7];
        auto opt = [&](usize max) { return rng() % 3 == 0 ? Option<usize>() : Option<usize>(rng() % max); };
        // Now and then wide enough for fill runs longer than one 64-byte chunk of any fill.
        Option<usize> width = opt(rng() % 4 == 0 ? 150 : 16), precision = opt(14);
        char32_t fill = fills[rng() % 4];
        // 3 stands for no alignment; 0 to 2 are cast straight to Alignment, so its enumerators
        // must keep those values.
        int a = rng() % 4;
        Option<kfmt::Alignment> align = a == 3 ? Option<kfmt::Alignment>() : Option<kfmt::Alignment>(kfmt::Alignment(a));
        ::std::string utf8 = reference_pad(text, None, None, U' ', None);
        Sink s;
        kfmt::Formatter f(s);
        f.set_width(width);
        f.set_precision(precision);
        f.set_fill(fill);
        f.set_align(align);
        // utf8 comes from reference_pad with width and precision off, which only encodes, so the
        // unchecked conversion receives well-formed UTF-8.
        ASSERT_TRUE(f.pad(str::from_utf8_unchecked(utf8.data(), utf8.size())).is_ok());
        ASSERT_EQ(s.out, reference_pad(text, width, precision, fill, align)) << "text " << utf8;
    }
}

// The digits hold the magnitude only; the sign comes from nonneg, and the prefix is passed in even
// where the flags leave it out.
struct IntCase {
    bool nonneg;
    const char* prefix;
    const char* digits;
    u32 flags;
    Option<usize> width;
    char32_t fill;
    Option<kfmt::Alignment> align;
    const char* expected;
};

TEST(Formatter, PadIntegralSignPrefixAndZeroFill) {
    constexpr u32 ZERO = kfmt::FLAG_SIGN_AWARE_ZERO_PAD, ALT = kfmt::FLAG_ALTERNATE, PLUS = kfmt::FLAG_SIGN_PLUS;
    // Zero fill goes between sign or prefix and digits and overrides the row's own fill and
    // alignment: "7" in width 3 with '*' and centring is 007. "0x" and "2a" take 4 of 10 columns,
    // which leaves 6 zeros. Without ALT the prefix is neither written nor counted, so width 6 gets
    // 4 spaces.
    const IntCase cases[] = {
        {false, "", "5", ZERO, Some(usize{4}), U' ', None, "-005"},
        {true, "0x", "2a", ALT | ZERO, Some(usize{10}), U' ', None, "0x0000002a"},
        {true, "0x", "2a", 0, Some(usize{6}), U' ', None, "    2a"},
        {true, "0x", "2a", ALT, Some(usize{6}), U' ', Some(L), "0x2a  "},
        {true, "", "0", PLUS, None, U' ', None, "+0"},
        {false, "", "5", PLUS, None, U' ', None, "-5"},
        {true, "", "7", ZERO, Some(usize{3}), U'*', Some(C), "007"},
        {true, "", "7", 0, Some(usize{3}), U'*', None, "**7"},
        {true, "", "7", 0, Some(usize{4}), U'*', Some(C), "*7**"},
        {false, "", "123", ZERO, Some(usize{2}), U' ', None, "-123"},
    };
    for (const IntCase& c : cases) {
        Sink s;
        kfmt::Formatter f(s);
        f.set_flags(c.flags);
        f.set_width(c.width);
        f.set_fill(c.fill);
        f.set_align(c.align);
        EXPECT_TRUE(f.pad_integral(c.nonneg, str::from_c_str(c.prefix), str::from_c_str(c.digits)).is_ok());
        EXPECT_EQ(s.out, c.expected) << "digits " << c.digits;
        // Zero fill puts the placeholder's fill and alignment back.
        EXPECT_EQ(f.fill(), c.fill);
        EXPECT_EQ(f.align(), c.align);
    }
}

TEST(Formatter, ZeroFillFailureLeavesZeroFillInPlace) {
    Sink s;
    // The first call writes the minus sign, the second is the first zero and fails.
    s.fail_at = 2;
    kfmt::Formatter f(s);
    f.set_flags(kfmt::FLAG_SIGN_AWARE_ZERO_PAD);
    f.set_width(Some(usize{4}));
    f.set_fill(U'*');
    EXPECT_TRUE(f.pad_integral(false, "", "5").is_err());
    EXPECT_EQ(s.out, "-");
    // Zero fill works by setting the fill to '0' and the alignment to right for the duration of
    // the call. An error returns before the old values are put back, so a caller that keeps using
    // the formatter after a failure no longer has its '*' and its unset alignment.
    EXPECT_EQ(f.fill(), U'0');
    EXPECT_EQ(f.align(), Some(R));
}

TEST(Formatter, AccessorsReadFlagBits) {
    Sink s;
    kfmt::Formatter f(s);
    EXPECT_EQ(f.flags(), 0u);
    EXPECT_EQ(f.fill(), U' ');
    EXPECT_TRUE(f.align().is_none() && f.width().is_none() && f.precision().is_none());
    // 63 sets the six lowest bits, one for each of the six flags read below.
    f.set_flags(63);
    EXPECT_TRUE(f.sign_plus() && f.sign_minus() && f.alternate() && f.sign_aware_zero_pad() && f.debug_lower_hex() &&
                f.debug_upper_hex());
    // set_flags replaces the whole word; the bits set before do not survive.
    f.set_flags(kfmt::FLAG_DEBUG_UPPER_HEX);
    EXPECT_TRUE(f.debug_upper_hex() && !f.debug_lower_hex() && !f.sign_plus());
    // wrap_buf keeps every option and changes only the sink.
    f.set_width(Some(usize{6}));
    f.set_fill(U'~');
    f.set_align(Some(C));
    Sink other;
    kfmt::Formatter g = f.wrap_buf(other);
    EXPECT_TRUE(g.pad("ab").is_ok());
    EXPECT_EQ(other.out, "~~ab~~");
    EXPECT_EQ(s.out, "");
}

TEST(Formatter, CharacterWritesOneCharOrPads) {
    Sink s;
    kfmt::Formatter f(s);
    EXPECT_TRUE(kfmt::Display<char32_t>::fmt(U'é', f).is_ok());
    EXPECT_EQ(s.out, "é");
    // With no options set the character goes out as a single write_char; a width or precision
    // sends it through padding instead.
    EXPECT_EQ(s.char_calls, 1);
    EXPECT_EQ(s.str_calls, 0);
    f.set_width(Some(usize{3}));
    f.set_align(Some(R));
    EXPECT_TRUE(kfmt::Display<char32_t>::fmt(U'é', f).is_ok());
    EXPECT_EQ(s.out, "é  é");
    f.set_width(Some(usize{2}));
    // Precision 0 cuts the character itself, so only the two fill characters are added to the text
    // from the earlier calls.
    f.set_precision(Some(usize{0}));
    f.set_fill(U'.');
    EXPECT_TRUE(kfmt::Display<char32_t>::fmt(U'x', f).is_ok());
    EXPECT_EQ(s.out, "é  é..");
}

// The 0x prefix appears with or without the alternate flag. That flag adds zero fill, up to 18
// columns (0x and 16 digits) if no width is set, or up to the caller's width: 8 gives 0x001234.
// The expected texts assume a 64-bit usize.
TEST(Formatter, PointerForm) {
    struct Case {
        usize addr;
        u32 flags;
        Option<usize> width;
        const char* expected;
    } cases[] = {
        {0x1234, 0, None, "0x1234"},
        {0x1234, kfmt::FLAG_ALTERNATE, None, "0x0000000000001234"},
        {0x1234, kfmt::FLAG_ALTERNATE, Some(usize{8}), "0x001234"},
        {0x1234, 0, Some(usize{8}), "  0x1234"},
        {0, 0, None, "0x0"},
        {~usize{0}, 0, None, "0xffffffffffffffff"},
    };
    for (const Case& c : cases) {
        Sink s;
        kfmt::Formatter f(s);
        f.set_flags(c.flags);
        f.set_width(c.width);
        EXPECT_TRUE(kfmt::Pointer<const void*>::fmt(reinterpret_cast<const void*>(c.addr), f).is_ok());
        EXPECT_EQ(s.out, c.expected);
        // The prefix, zero fill and default width belong to this one call; the caller's flags and
        // width must read back as they were set.
        EXPECT_EQ(f.flags(), c.flags);
        EXPECT_EQ(f.width(), c.width);
    }
}

TEST(Formatter, ErrorAndAlignmentForms) {
    EXPECT_EQ(kfmt::Error::description().len(), 45u);
    EXPECT_EQ(fmt_test::run(KELP_FORMAT_ARGS("{}", kfmt::Error{})), "an error occurred when formatting an argument");
    // Display of the error obeys precision like any text: 8 keeps "an error".
    EXPECT_EQ(fmt_test::run(KELP_FORMAT_ARGS("{:.8}|{:?}", kfmt::Error{}, kfmt::Error{})), "an error|Error");
    EXPECT_EQ(fmt_test::run(KELP_FORMAT_ARGS("{:?} {:?} {:?}", L, R, C)), "Left Right Center");
}

::std::span<const u8> bytes(const char* s) { return {reinterpret_cast<const u8*>(s), ::std::strlen(s)}; }

TEST(FormattedParts, PadAndWrite) {
    const kfmt::Part parts[] = {kfmt::Part::copy(bytes("1.5")), kfmt::Part::zero(3), kfmt::Part::copy(bytes("e")),
                                kfmt::Part::num(12)};
    kfmt::Formatted neg{"-", {parts, 4}};
    // One for the sign, then 3 + 3 + 1 + 2 for the parts; a number part counts its decimal digits.
    EXPECT_EQ(neg.len(), 10u);
    // The sign counts towards the width: 10 characters in width 13 leave 3 to fill. With zero
    // padding the sign goes out first and the 3 zeros follow it, whatever the alignment; a width
    // of 0 adds none.
    struct Case {
        u32 flags;
        Option<usize> width;
        Option<kfmt::Alignment> align;
        const char* expected;
    } cases[] = {
        {0, None, None, "-1.5000e12"},
        {0, Some(usize{13}), None, "***-1.5000e12"},
        {0, Some(usize{13}), Some(L), "-1.5000e12***"},
        {0, Some(usize{13}), Some(C), "*-1.5000e12**"},
        {0, Some(usize{10}), Some(C), "-1.5000e12"},
        {kfmt::FLAG_SIGN_AWARE_ZERO_PAD, Some(usize{13}), Some(L), "-0001.5000e12"},
        {kfmt::FLAG_SIGN_AWARE_ZERO_PAD, Some(usize{0}), None, "-1.5000e12"},
    };
    for (const Case& c : cases) {
        Sink s;
        kfmt::Formatter f(s);
        f.set_flags(c.flags);
        f.set_width(c.width);
        f.set_fill(U'*');
        f.set_align(c.align);
        EXPECT_TRUE(f.pad_formatted_parts(neg).is_ok());
        EXPECT_EQ(s.out, c.expected);
        EXPECT_EQ(f.fill(), U'*');
        EXPECT_EQ(f.align(), c.align);
    }
    // Long zero runs go out in chunks of 64; numbers keep no leading zeros.
    const kfmt::Part more[] = {kfmt::Part::zero(130), kfmt::Part::num(0), kfmt::Part::num(65535)};
    Sink s;
    kfmt::Formatter f(s);
    f.set_width(Some(usize{2}));
    EXPECT_TRUE(f.write_formatted_parts({"", {more, 3}}).is_ok());
    EXPECT_EQ(s.out, ::std::string(130, '0') + "065535");
    // 130 zeros take three calls (64, 64 and 2) and the two numbers one each; the empty sign makes
    // no call.
    EXPECT_EQ(s.str_calls, 5);
    // Copying into a buffer needs room for all of it.
    u8 buf[10];
    EXPECT_EQ(neg.write({buf, 10}), Some(usize{10}));
    EXPECT_EQ(::std::string(reinterpret_cast<char*>(buf), 10), "-1.5000e12");
    EXPECT_TRUE(neg.write({buf, 9}).is_none());
    // 9999 and 10000 sit on either side of a step in the digit count, so the second does not fit
    // in 4 bytes.
    EXPECT_EQ(kfmt::Part::num(9999).len(), 4u);
    EXPECT_TRUE(kfmt::Part::num(10000).write({buf, 4}).is_none());
}

// The bytes that are not continuation bytes, one at a time.
usize bytewise(const u8* text, usize len) {
    usize n = 0;
    // A continuation byte has 10 as its top two bits. 'é' is C3 A9, and only C3 counts.
    for (usize i = 0; i < len; ++i) n += (text[i] & 0xC0) != 0x80;
    return n;
}

TEST(CharCount, MatchesBytewiseCountAtEveryLengthAndAlignment) {
    ::std::mt19937 rng(11);
    // Covers every encoded length, with U+007F and U+0080 on either side of the step from one byte
    // to two.
    const char32_t pool[] = {U'a', U'ß', U'€', U'😀', U'\x7f', U'\u0080'};
    ::std::string text;
    // The loops below read up to byte 15 + 200 = 215, so raise this size along with their bounds.
    while (text.size() < 260) {
        u8 buf[4];
        usize n = kelp::core::char_::encode_utf8_raw(pool[rng() % 6], buf);
        text.append(reinterpret_cast<char*>(buf), n);
    }
    const u8* base = reinterpret_cast<const u8*>(text.data());
    // Any byte range is fine: the count is defined on bytes, so ranges need not start at characters.
    for (usize start = 0; start < 16; ++start)
        for (usize len = 0; len <= 200; ++len)
            ASSERT_EQ(kelp::core::str::validations::count_chars(base + start, len), bytewise(base + start, len))
                << "start " << start << " len " << len;
    // Long runs exercise the summing of the per-byte counters.
    ::std::string big(70000, '\x80');
    // Only these two bytes count, one near the start and one at the very end, so a skipped tail or
    // a wrongly counted continuation byte changes the total of 2.
    big[5] = 'a';
    big[69999] = 'b';
    EXPECT_EQ(kelp::core::str::validations::count_chars(reinterpret_cast<const u8*>(big.data()), big.size()), 2u);
    ::std::string ascii(9000, 'x');
    // Here every byte counts, the opposite extreme: a one-byte counter holds at most 255, so the
    // sums must be carried over many times to reach 9000.
    EXPECT_EQ(kelp::core::str::validations::count_chars(reinterpret_cast<const u8*>(ascii.data()), ascii.size()), 9000u);
}

}  // namespace
