/*
 * Checks the iterators that escape a text character by character, both as sequences of code points
 * and as written out by the formatter. The helper drain reads an iterator to its end for the first
 * kind of check, and run renders format arguments for the second. The last test steps one iterator
 * by hand and compares its size hints with the true remainder.
 */
#include <string>

#include "core/fmt/fmt_support.h"

using namespace kelp::prelude;
using fmt_test::run;

namespace {

template <class It>
std::u32string drain(It it) {
    std::u32string out;
    for (char32_t c : it) out += c;
    return out;
}

TEST(StrEscape, EachCharacterEscapedInTurn) {
    str text = "a\té\u0301'";
    EXPECT_EQ(drain(text.escape_debug()), U"a\\té\u0301\\'");  // the accent is not first: itself
    EXPECT_EQ(drain(text.escape_default()), U"a\\t\\u{e9}\\u{301}\\'");
    EXPECT_EQ(drain(str("a\n").escape_unicode()), U"\\u{61}\\u{a}");
    EXPECT_EQ(drain(str("").escape_debug()), U"");
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{}|{}", text.escape_debug(), str("\"x\"").escape_default())),
              "a\\té\u0301\\'|\\\"x\\\"");
}

// Only the first character gets the grapheme-extender test; the text's debug form tests all.
TEST(StrEscape, GraphemeExtenderTestOnlyForTheFirstCharacter) {
    str text = "\u0301a\u0301";
    EXPECT_EQ(drain(text.escape_debug()), U"\\u{301}a\u0301");
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?}", text)), "\"\\u{301}a\\u{301}\"");
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{}", str("\t'").escape_debug())), "\\t\\'");
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{}", str("é").escape_default())), "\\u{e9}");
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{}", str("ab").escape_unicode())), "\\u{61}\\u{62}");
    // Written one character at a time: width and precision do not apply.
    EXPECT_EQ(run(KELP_FORMAT_ARGS("[{:>8.1}]", str("ab").escape_default())), "[ab]");
    EXPECT_EQ(run(KELP_FORMAT_ARGS("[{:^9}]", str("é").escape_unicode())), "[\\u{e9}]");
}

TEST(StrEscape, SizeHintBoundsTheRemainder) {
    str text = "ab\u0301\U0010FFFF";
    auto e = text.escape_unicode();
    // The length comes from a second iterator because e must start unread. Here it is 6 + 6 + 7 +
    // 10 = 29.
    usize total = drain(text.escape_unicode()).size();
    for (usize left = total; left > 0; --left) {
        auto [lo, hi] = e.size_hint();
        EXPECT_LE(lo, left);
        EXPECT_GE(*hi, left);
        e.next();
    }
    // With nothing left only the lower bound is tested; the loop ends before it could look at the
    // upper one.
    EXPECT_EQ(e.size_hint().first, 0u);
}

}  // namespace
