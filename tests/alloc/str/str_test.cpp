/*
 * Tests case conversion and pattern replacement on UTF-8 text. Tables cover mappings that depend
 * on context or change the length, a sweep over the ASCII bytes covers the fast path, and long
 * inputs force the output buffer to grow. The replacement results are computed while their table
 * is built and compared afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "alloc/src/str/str.h"
#include "support/support.h"

namespace {

using namespace kelp::prelude;
using kelp::alloc::str::to_lowercase;
using kelp::alloc::str::to_uppercase;

// A capital sigma becomes the final form only when a letter comes before it and none follows,
// looking past apostrophes and combining marks. So AΣ' ends in ς, AΣ'B keeps σ because of the B,
// and 'Σ gives σ because no letter precedes it.
TEST(StrCase, LowercaseAppliesTheFinalSigmaRule) {
    struct Case {
        str in, want;
    } cases[] = {
        {"ΣΑΣ", "σας"},   {"Σ", "σ"},          {"AΣ", "aς"},     {"AΣ'B", "aσ'b"},   {"AΣ'", "aς'"},
        {"'Σ", "'σ"},      {"AΣ B", "aς b"},    {"A\u0301Σ", "a\u0301ς"}, {"ΣA", "σa"},
        {"HELLO Wörld", "hello wörld"},      {"\u0130", "i\u0307"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(to_lowercase(c.in).as_str(), c.want) << c.in.view();
}

TEST(StrCase, UppercaseExpandsMultiCharacterMappings) {
    struct Case {
        str in, want;
    } cases[] = {
        {"straße", "STRASSE"}, {"ﬁx", "FIX"}, {"σας", "ΣΑΣ"}, {"abc123", "ABC123"}, {"\u0390", "\u0399\u0308\u0301"},
    };
    for (const Case& c : cases) EXPECT_EQ(to_uppercase(c.in).as_str(), c.want) << c.in.view();
}

// ASCII goes through a word-at-a-time path; every ASCII byte, at every offset from a
// non-ASCII character, must map as the per-byte rule says.
TEST(StrCase, EveryAsciiByteMapsAtEveryOffset) {
    // The two-byte é ends at offsets 2 to 10, so the ASCII run after it starts at nine different
    // positions.
    for (usize shift = 0; shift < 9; ++shift) {
        std::string in(shift, 'x'), lower(shift, 'x'), upper(shift, 'X');
        in += "é";
        lower += "é";
        upper += "É";
        for (int b = 0; b < 0x80; ++b) {
            in += static_cast<char>(b);
            // For example 0x41 becomes 0x61, while the neighbours of the letter range, such as '@'
            // and '[', stay unchanged.
            lower += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
            upper += static_cast<char>(b >= 'a' && b <= 'z' ? b - 0x20 : b);
        }
        // The text contains a zero byte, so its length has to be passed explicitly.
        str text = str::from_utf8_unchecked(in.data(), in.size());
        EXPECT_EQ(to_lowercase(text).as_str().view(), lower) << shift;
        EXPECT_EQ(to_uppercase(text).as_str().view(), upper) << shift;
    }
}

// Mappings longer than their source (2 bytes to 3) outgrow the capacity of the input's length.
TEST(StrCase, OutputGrowsPastTheInputLength) {
    std::string dotted, lowered, turned, raised;
    for (int i = 0; i < 100; ++i) {
        // Each round reads 2 + 1 + 2 = 5 bytes and writes 3 + 1 + 3 = 7, so 500 bytes of input
        // become 700.
        dotted += "\u0130A\u023A";   // İ A Ⱥ
        lowered += "i\u0307a\u2C65";
        turned += "\u0250b";          // ɐ b
        raised += "\u2C6FB";
    }
    EXPECT_EQ(to_lowercase(str::from_utf8_unchecked(dotted.data(), dotted.size())).as_str().view(), lowered);
    EXPECT_EQ(to_uppercase(str::from_utf8_unchecked(turned.data(), turned.size())).as_str().view(), raised);
}

TEST(StrCase, CapacityStartsAtTheInputLength) {
    EXPECT_EQ(to_lowercase("ABC").capacity(), 3u);
    EXPECT_EQ(to_uppercase("").len(), 0u);
}

}  // namespace

namespace {

using kelp::alloc::str::replace;
using kelp::alloc::str::replacen;

// Matches are taken from the left without overlap, so aaa holds one aa and keeps its last a. An
// empty pattern matches at both ends and between characters, four times in abc. A predicate
// matches one character at a time, so 22 becomes ##.
TEST(StrReplace, EveryPatternKindAndCount) {
    struct Case {
        String got;
        str want;
    } cases[] = {
        {replace("a-b-c", "-", "+"), "a+b+c"},
        {replace("aaaa", "aa", "b"), "bb"},
        {replace("aaa", "aa", "b"), "ba"},
        {replace("abc", "", "-"), "-a-b-c-"},
        {replace("h\u00e9llo", U'\u00e9', "e"), "hello"},
        {replace("a1b22", [](char32_t c) { return c >= U'0' && c <= U'9'; }, "#"), "a#b##"},
        {replace("nothing", "x", "y"), "nothing"},
        {replace("", "x", "y"), ""},
        {replacen("a,b,c,d", ",", ";", 2), "a;b;c,d"},
        {replacen("a,b", ',', ";", 0), "a,b"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.as_str(), c.want);
}

}  // namespace
