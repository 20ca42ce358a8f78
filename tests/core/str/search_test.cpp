/*
 * Checks splitting, searching, trimming and match listing on texts, with characters, character
 * sets, predicates and texts as patterns. Most splitting and trimming cases sit in tables of
 * actual and expected results, compared in one loop. The helpers collect and collect_back drain an
 * iterator from the front or the back into owned strings, so the same split can be checked in both
 * directions. Offsets in the expectations count bytes, not characters.
 */
#include <string>
#include <vector>

#include "support/support.h"

using namespace kelp::prelude;

namespace {

using Pieces = std::vector<std::string>;

// Takes the iterator by value and calls next until it gives None; the pieces are copied, so they
// can be compared with plain string lists.
template <class It>
Pieces collect(It it) {
    Pieces out;
    while (auto p = it.next()) out.emplace_back(p->view());
    return out;
}
// The same through next_back, so the pieces come out last first.
template <class It>
Pieces collect_back(It it) {
    Pieces out;
    while (auto p = it.next_back()) out.emplace_back(p->view());
    return out;
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

TEST(StrSplit, PiecesForEachPatternKind) {
    const char32_t seps[] = {U',', U';'};
    struct Case {
        const char* what;
        Pieces got, want;
    };
    // All the splits run while this table is built, before the first comparison. A terminator
    // split drops only the empty piece at the very end, so \",a,,b\" keeps its two inner ones. A
    // predicate matches one character at a time, so the 12 in \"ab12cd3\" leaves an empty piece
    // between its digits. Reverse splits match greedily from the back: \"aaaaa\" is cut at 3..5
    // and 1..3, which leaves \"a\" at the front.
    const Case cases[] = {
        {"char, trailing empty", collect(str("a,b,").split(',')), {"a", "b", ""}},
        {"char, empty text", collect(str("").split(',')), {""}},
        {"terminator, empty text", collect(str("").split_terminator(',')), {}},
        {"terminator", collect(str("a,b,").split_terminator(',')), {"a", "b"}},
        {"terminator keeps inner empties", collect(str(",a,,b").split_terminator(',')), {"", "a", "", "b"}},
        {"text", collect(str("a::b:::c").split("::")), {"a", "b", ":c"}},
        {"empty text pattern", collect(str("a\u00e9").split("")), {"", "a", "\u00e9", ""}},
        {"multi-byte char", collect(str("x\u00e9y\u0129z").split(U'\u00e9')), {"x", "y\u0129z"}},
        {"char set", collect(str("a,b;c").split(std::span<const char32_t>(seps))), {"a", "b", "c"}},
        {"predicate", collect(str("ab12cd3").split(is_digit)), {"ab", "", "cd", ""}},
        {"lambda", collect(str("a b").split([](char32_t c) { return c == U' '; })), {"a", "b"}},
        {"rsplit char", collect(str("a,b,").rsplit(',')), {"", "b", "a"}},
        {"rsplit text", collect(str("aXYbXYc").rsplit("XY")), {"c", "b", "a"}},
        {"rsplit overlapping", collect(str("aaaaa").rsplit("aa")), {"", "", "a"}},
        {"rsplit terminator", collect(str("a,b,").rsplit_terminator(',')), {"b", "a"}},
        {"splitn", collect(str("a,b,c").splitn(2, ',')), {"a", "b,c"}},
        {"splitn 0", collect(str("a,b,c").splitn(0, ',')), {}},
        {"splitn beyond", collect(str("a,b").splitn(5, ",")), {"a", "b"}},
        {"rsplitn", collect(str("a,b,c").rsplitn(2, ',')), {"c", "a,b"}},
        {"split back", collect_back(str("a,b,").split(',')), {"", "b", "a"}},
        {"terminator back", collect_back(str("a,b,").split_terminator(',')), {"b", "a"}},
        {"matches", collect(str("abcabcab").matches("ab")), {"ab", "ab", "ab"}},
        {"rmatches", collect(str("a1b22").rmatches(is_digit)), {"2", "2", "1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(StrSplit, FrontAndBackMeetInTheMiddle) {
    auto it = str("a,b,c,d").split(',');
    EXPECT_EQ(it.next(), Some(str("a")));
    EXPECT_EQ(it.next_back(), Some(str("d")));
    // The remainder is the part neither end has taken yet, with its separators still in place.
    EXPECT_EQ(it.remainder(), Some(str("b,c")));
    EXPECT_EQ(it.next_back(), Some(str("c")));
    // No separator is left, so this piece is the whole remainder, and taking it from the front
    // finishes the iterator for both ends.
    EXPECT_EQ(it.next(), Some(str("b")));
    EXPECT_EQ(it.next(), None);
    EXPECT_EQ(it.next_back(), None);
    EXPECT_EQ(it.remainder(), None);

    Pieces seen;
    for (str p : str("x y  z").split(' ')) seen.emplace_back(p.view());
    EXPECT_EQ(seen, (Pieces{"x", "y", "", "z"}));
}

TEST(StrSearch, ContainsFindAndAffixes) {
    str s = "h\u00e9llo w\u00f6rld";
    EXPECT_TRUE(s.contains("llo w"));
    EXPECT_TRUE(s.contains(""));
    EXPECT_TRUE(str("").contains(""));
    EXPECT_FALSE(s.contains("world"));
    EXPECT_FALSE(str("ab").contains("abc"));
    EXPECT_TRUE(s.contains(U'\u00f6'));
    // U+0129 ends in the same byte, A9, as the U+00E9 in the text, so a match on the last byte
    // alone is not enough.
    EXPECT_FALSE(s.contains(U'\u0129'));
    EXPECT_FALSE(s.contains(is_digit));
    // The second character takes two bytes, so the first l is at byte 3 and not 2.
    EXPECT_EQ(s.find('l'), Some(usize{3}));
    EXPECT_EQ(s.rfind('l'), Some(usize{11}));
    EXPECT_EQ(s.find("o"), Some(usize{5}));
    EXPECT_EQ(s.rfind("o"), Some(usize{5}));
    EXPECT_EQ(s.find("xyz"), None);
    EXPECT_EQ(str("aXbXc").rfind("X"), Some(usize{3}));
    EXPECT_EQ(s.find(""), Some(usize{0}));
    // The empty text also matches after the last character, which is where a search from the back
    // meets it first.
    EXPECT_EQ(s.rfind(""), Some(s.len()));
    String owned = String::from("w\u00f6");
    EXPECT_EQ(s.find(owned), Some(usize{7}));

    str e = "\u00e9";
    EXPECT_TRUE(e.starts_with(U'\u00e9'));
    EXPECT_TRUE(e.ends_with(U'\u00e9'));
    EXPECT_FALSE(str("a").ends_with(U'\u00e9'));  // shorter than the encoding
    EXPECT_FALSE(str("\u00a9").ends_with(U'\u00e9'));  // same last byte, other character
    EXPECT_TRUE(s.starts_with("h\u00e9"));
    EXPECT_FALSE(s.starts_with("h\u00e9llo w\u00f6rld!"));
    EXPECT_TRUE(s.ends_with("rld"));
    EXPECT_TRUE(s.ends_with(""));
    EXPECT_TRUE(str("9a").starts_with(is_digit));
    // An empty text has no first character for the predicate to accept.
    EXPECT_FALSE(str("").starts_with(is_digit));
    EXPECT_TRUE(str("a9").ends_with(is_digit));
    EXPECT_TRUE(str("ab").starts_with('a'));
}

TEST(StrSearch, TrimStripAndSplitOnce) {
    struct Case {
        str got, want;
    };
    // Trimming by a pattern removes repeated matches, while strip_prefix and strip_suffix remove
    // one: \"--x\" keeps its second dash. The two ends of a trim never share characters, so
    // \"aaa\" trimmed by \"aa\" loses 0..2 at the front, and the single \"a\" left is too short to
    // match at the back.
    const Case cases[] = {
        {str(" \t\u3000hi there\n ").trim(), "hi there"},
        {str("  x ").trim_start(), "x "},
        {str("  x ").trim_end(), "  x"},
        {str("   ").trim(), ""},
        {str("xxaxbxx").trim_matches('x'), "axb"},
        {str("ababxab").trim_start_matches("ab"), "xab"},
        {str("ababab").trim_start_matches("ab"), ""},
        {str("abxabab").trim_end_matches("ab"), "abx"},
        {str("abxab").trim_matches("ab"), "x"},
        {str("aaa").trim_matches("aa"), "a"},
        {str("12ab34").trim_matches(is_digit), "ab"},
        {str("\u00e9a\u00e9").trim_matches(U'\u00e9'), "a"},
        {str("foo.txt").strip_suffix(".txt").unwrap(), "foo"},
        {str("--x").strip_prefix('-').unwrap(), "-x"},
        {str("9x").strip_prefix(is_digit).unwrap(), "x"},
        {str("x9").strip_suffix(is_digit).unwrap(), "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(str("foo").strip_prefix("fooo"), None);
    EXPECT_EQ(str("foo").strip_suffix('x'), None);

    // The cut is at the first separator only, so the later = stays in the value; rsplit_once below
    // cuts at the last one instead.
    auto kv = str("key=value=more").split_once('=');
    ASSERT_TRUE(kv.is_some());
    EXPECT_EQ(kv->first, str("key"));
    EXPECT_EQ(kv->second, str("value=more"));
    auto last = str("a::b::c").rsplit_once("::");
    ASSERT_TRUE(last.is_some());
    EXPECT_EQ(last->first, str("a::b"));
    EXPECT_EQ(last->second, str("c"));
    EXPECT_EQ(str("abc").split_once(','), None);
}

TEST(StrSearch, MatchIndices) {
    std::vector<std::pair<usize, std::string>> got;
    // The first match covers bytes 0..2 and the a is byte 2, so the second match starts at 3.
    auto it = str("\u00e9a\u00e9").match_indices(U'\u00e9');
    while (auto m = it.next()) got.emplace_back(m->first, m->second.view());
    EXPECT_EQ(got, (std::vector<std::pair<usize, std::string>>{{0, "\u00e9"}, {3, "\u00e9"}}));
    got.clear();
    // Matches from the back do not overlap: 2..4 is taken first, then 0..2, and the occurrence at
    // 1 is not reported.
    auto r = str("aaaa").rmatch_indices("aa");
    while (auto m = r.next()) got.emplace_back(m->first, m->second.view());
    EXPECT_EQ(got, (std::vector<std::pair<usize, std::string>>{{2, "aa"}, {0, "aa"}}));
}

}  // namespace
