/*
 * Checks the iterators that spell a character as an escape sequence. drain collects a whole
 * sequence, so the table test can compare the debug, default and unicode forms of one character
 * side by side. The other tests advance an iterator step by step or jump within it, and check that
 * the reported remaining length and the later items agree with what was consumed.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

namespace {

using namespace kelp::prelude;
namespace ch = kelp::core::char_;

// Takes the iterator by value and runs it to its end, so an iterator passed in by name would keep
// its own position.
template <class It>
std::u32string drain(It it) {
    std::u32string out;
    for (char_t c : it) out += c;
    return out;
}

TEST(CharEscape, EscapeFormsOfEachClassOfCharacter) {
    // The three forms differ in what they leave alone: 'é' stays as it is in the debug form but is
    // escaped by the other two, and 'a' is escaped only by the unicode form.
    struct Case {
        char_t c;
        const char32_t* debug;
        const char32_t* def;
        const char32_t* unicode;
    } cases[] = {
        {U'a', U"a", U"a", U"\\u{61}"},
        {U'\t', U"\\t", U"\\t", U"\\u{9}"},
        {U'\r', U"\\r", U"\\r", U"\\u{d}"},
        {U'\n', U"\\n", U"\\n", U"\\u{a}"},
        {U'\\', U"\\\\", U"\\\\", U"\\u{5c}"},
        {U'\'', U"\\'", U"\\'", U"\\u{27}"},
        {U'"', U"\\\"", U"\\\"", U"\\u{22}"},
        {U'\0', U"\\u{0}", U"\\u{0}", U"\\u{0}"},
        {U'\x07', U"\\u{7}", U"\\u{7}", U"\\u{7}"},
        {U'\x7F', U"\\u{7f}", U"\\u{7f}", U"\\u{7f}"},
        {U'é', U"é", U"\\u{e9}", U"\\u{e9}"},
        {U'\u00A0', U"\\u{a0}", U"\\u{a0}", U"\\u{a0}"},
        {U'\u0301', U"\\u{301}", U"\\u{301}", U"\\u{301}"},
        {U'\U0001F600', U"\U0001F600", U"\\u{1f600}", U"\\u{1f600}"},
        {U'\U0010FFFF', U"\\u{10ffff}", U"\\u{10ffff}", U"\\u{10ffff}"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "U+" << std::hex << static_cast<u32>(k.c));
        EXPECT_EQ(drain(ch::escape_debug(k.c)), k.debug);
        EXPECT_EQ(drain(ch::escape_default(k.c)), k.def);
        EXPECT_EQ(drain(ch::escape_unicode(k.c)), k.unicode);
    }
}

// The remaining length must stay exact after every step, for every kind of state.
TEST(CharEscape, RemainingLengthIsExactAtEveryStep) {
    for (char_t c : {U'a', U'\n', U'\0', U'\u0301', U'\U0001F600', U'\U0010FFFF'}) {
        SCOPED_TRACE(static_cast<u32>(c));
        ch::EscapeUnicode u = ch::escape_unicode(c);
        ch::EscapeDebug d = ch::escape_debug(c);
        // Lengths are measured on fresh iterators, so u and d are still at their start when the
        // loops begin.
        usize nu = drain(ch::escape_unicode(c)).size(), nd = drain(ch::escape_debug(c)).size();
        for (; nu > 0; --nu) {
            EXPECT_EQ(u.len(), nu);
            EXPECT_EQ(*u.size_hint().second, nu);
            u.next();
        }
        EXPECT_EQ(u.len(), 0u);
        // Calling next again after the end must keep giving nothing.
        EXPECT_TRUE(u.next().is_none());
        for (; nd > 0; --nd) {
            EXPECT_EQ(d.len(), nd);
            d.next();
        }
        EXPECT_EQ(d.size_hint().first, 0u);
    }
    // Backslash, 'u' and '{' make 3, the digits 1f600 make 5, and '}' makes 9.
    EXPECT_EQ(ch::escape_unicode(U'\U0001F600').len(), 9u);
    // The index counts down to 0 at the last digit, so five digits start at 4.
    EXPECT_EQ(ch::escape_unicode(U'\U0001F600').hex_digit_idx(), 4u);
    // Zero is still written with one digit.
    EXPECT_EQ(ch::escape_unicode(U'\0').hex_digit_idx(), 0u);
}

TEST(CharEscape, LastNthAndCount) {
    EXPECT_EQ(*ch::escape_unicode(U'é').last(), U'}');
    EXPECT_EQ(*ch::escape_default(U'\n').last(), U'n');
    EXPECT_EQ(*ch::escape_debug(U'x').last(), U'x');
    EXPECT_EQ(*ch::escape_debug(U'\u0301').last(), U'}');
    EXPECT_TRUE(ch::EscapeDefault::done().last().is_none());
    ch::EscapeUnicode u = ch::escape_unicode(U'\u0301');
    // count uses up u itself, which is why last finds nothing afterwards.
    u.count();
    EXPECT_TRUE(u.last().is_none());

    EXPECT_EQ(*ch::escape_unicode(U'\u0301').nth(4), U'0');  // \u{301}: the second digit
    EXPECT_EQ(*ch::escape_default(U'\t').nth(1), U't');
    // The sequence is just a backslash and 't', so index 2 is past its end.
    EXPECT_TRUE(ch::escape_default(U'\t').nth(2).is_none());
    ch::EscapeDebug d = ch::escape_debug(U'\U0001F600');
    EXPECT_EQ(*d.nth(0), U'\U0001F600');
    EXPECT_TRUE(d.next().is_none());
    EXPECT_EQ(ch::escape_unicode(U'\U0010FFFF').count(), 10u);
}

}  // namespace
