#include "core/str/pattern_search.h"

using namespace kelp::prelude;
using kelp::core::str::pattern::ByteRange;
using kelp::core::str::pattern::CharSearcher;
using kelp::core::str::pattern::SearchStep;
using kelp::core::str::pattern::StrSearcher;
using kelp::core::str::pattern::TwoWaySearcher;
using kelp_test::all_texts;
using kelp_test::check_str_searcher;

namespace {

str view(const std::string& s) { return str::from_utf8_unchecked(s.data(), s.size()); }

// Every pair of texts over the alphabet (haystacks up to hay_len pieces, needles up to
// needle_len and no longer than the haystack) against the naive scans.
void sweep(const std::vector<std::string>& alphabet, int hay_len, int needle_len) {
    auto hays = all_texts(alphabet, hay_len);
    auto needles = all_texts(alphabet, needle_len);
    for (const auto& n : needles)
        for (const auto& h : hays) {
            if (n.size() > h.size()) continue;
            std::string err = check_str_searcher(h, n);
            if (!err.empty()) {
                ADD_FAILURE() << err;
                return;
            }
        }
}

TEST(StrSearcher, AgreesWithNaiveScanOverTwoLetters) { sweep({"a", "b"}, 10, 10); }
TEST(StrSearcher, AgreesWithNaiveScanOverThreeLetters) { sweep({"a", "b", "c"}, 8, 5); }
// Shifts that land inside a character are reported up to the next boundary.
TEST(StrSearcher, AgreesWithNaiveScanOverMultiByteCharacters) { sweep({"a", "\u00e9", "\u20ac"}, 6, 3); }

// Long enough for the vectorised candidate filter, with needles cut from the haystack so that
// most of them occur.
TEST(StrSearcher, AgreesWithNaiveScanOnLongRandomTexts) {
    u32 seed = 7;
    auto rnd = [&seed](u32 n) { return ((seed = seed * 1664525u + 1013904223u) >> 8) % n; };
    for (int round = 0; round < 3000; ++round) {
        u32 letters = 2 + round % 3;
        std::string hay;
        for (u32 i = rnd(300); i > 0; --i) hay += static_cast<char>('a' + rnd(letters));
        std::string needle;
        if (!hay.empty() && round % 2 == 0) {
            usize at = rnd(static_cast<u32>(hay.size()));
            needle = hay.substr(at, 1 + rnd(40));
        } else {
            for (u32 i = 1 + rnd(12); i > 0; --i) needle += static_cast<char>('a' + rnd(letters));
        }
        ASSERT_EQ(check_str_searcher(hay, needle), "");
    }
}

TEST(StrSearcher, LongPeriodicNeedles) {
    struct Case {
        std::string hay, needle;
    };
    std::vector<Case> cases;
    std::string ab;
    for (int i = 0; i < 200; ++i) ab += "ab";
    cases.push_back({ab + "a" + ab, ab.substr(0, 101)});               // short period, memory used
    cases.push_back({std::string(300, 'a') + "b", std::string(99, 'a') + "b"});
    cases.push_back({std::string(300, 'a'), std::string(99, 'a') + "b"});  // never found
    std::string fib = "a", prev = "b";
    while (fib.size() < 400) {
        std::string next = fib + prev;
        prev = fib;
        fib = next;
    }
    cases.push_back({fib + fib, fib.substr(3, 150)});
    cases.push_back({"xyz" + std::string(500, 'q') + "zyx", "zyx"});
    cases.push_back({std::string(64, 'b') + "abcabcabd" + "abcabcabc", "abcabcabc"});  // long period
    // Candidates at every position: the filter gives up part way and the search goes on without it.
    cases.push_back({std::string(5000, 'a') + "b", "aab"});
    cases.push_back({std::string(5001, 'a'), "aa"});
    for (const Case& c : cases) EXPECT_EQ(check_str_searcher(c.hay, c.needle), "") << c.needle;
}

TEST(StrSearcher, SpecimenSearches) {
    {
        StrSearcher s("aaaaa", "aaa");
        EXPECT_EQ(s.next_match(), Some(ByteRange{0, 3}));
        EXPECT_EQ(s.next_match(), None);
    }
    {
        StrSearcher s("abacababab", "abab");
        const TwoWaySearcher& tw = s.two_way();
        EXPECT_EQ(tw.crit_pos, 1u);
        EXPECT_EQ(tw.period, 2u);
        EXPECT_FALSE(tw.is_long_period());
        EXPECT_EQ(s.next_match(), Some(ByteRange{4, 8}));
    }
    {
        // The needle's bytes never occur: every step skips the needle's length.
        StrSearcher s("xxxxxxxxxx", "abc");
        EXPECT_EQ(s.next(), SearchStep::Reject(0, 3));
        EXPECT_EQ(s.next(), SearchStep::Reject(3, 6));
        EXPECT_EQ(s.next(), SearchStep::Reject(6, 9));
        EXPECT_EQ(s.next(), SearchStep::Reject(9, 10));
        EXPECT_EQ(s.next(), SearchStep::Done());
    }
    {
        StrSearcher s("ab", "abc");
        EXPECT_EQ(s.next_match(), None);
        EXPECT_EQ(s.next_match_back(), None);
    }
}

// An empty needle matches at every boundary, then stays done in either direction.
TEST(StrSearcher, EmptyNeedleStepsAndStaysDone) {
    StrSearcher s("a\u00e9", "");
    const SearchStep want[] = {SearchStep::Match(0, 0), SearchStep::Reject(0, 1), SearchStep::Match(1, 1),
                               SearchStep::Reject(1, 3), SearchStep::Match(3, 3), SearchStep::Done(),
                               SearchStep::Done()};
    for (const SearchStep& w : want) EXPECT_EQ(s.next(), w);
    EXPECT_EQ(s.next_match(), None);

    StrSearcher e("", "");
    EXPECT_EQ(e.next_match(), Some(ByteRange{0, 0}));
    EXPECT_EQ(e.next_match(), None);
    EXPECT_EQ(e.next(), SearchStep::Done());

    StrSearcher b("\u00e9", "");
    EXPECT_EQ(b.next_back(), SearchStep::Match(2, 2));
    EXPECT_EQ(b.next_back(), SearchStep::Reject(0, 2));
    EXPECT_EQ(b.next_back(), SearchStep::Match(0, 0));
    EXPECT_EQ(b.next_back(), SearchStep::Done());
    EXPECT_EQ(b.next_back(), SearchStep::Done());
}

// The byte A9 ends both U+00E9 (C3 A9) and U+0129 (C4 A9); only the whole encoding matches.
TEST(CharSearcher, ConfirmsTheWholeEncoding) {
    str text = "\u0129x\u00e9\u0129\u00e9";  // bytes 0..2, 2, 3..5, 5..7, 7..9
    std::vector<ByteRange> fw, bw;
    CharSearcher f(text, U'\u00e9');
    while (auto m = f.next_match()) fw.push_back(*m);
    CharSearcher b(text, U'\u00e9');
    while (auto m = b.next_match_back()) bw.push_back(*m);
    EXPECT_EQ(fw, (std::vector<ByteRange>{{3, 5}, {7, 9}}));
    EXPECT_EQ(bw, (std::vector<ByteRange>{{7, 9}, {3, 5}}));

    // Directions mixed: the window shrinks from both ends and nothing is reported twice.
    CharSearcher m(text, U'\u00e9');
    EXPECT_EQ(m.next_match_back(), Some(ByteRange{7, 9}));
    EXPECT_EQ(m.next_match(), Some(ByteRange{3, 5}));
    EXPECT_EQ(m.next_match(), None);
    EXPECT_EQ(m.next_match_back(), None);

    CharSearcher steps("a\U0001F600a", U'a');
    EXPECT_EQ(steps.next(), SearchStep::Match(0, 1));
    EXPECT_EQ(steps.next(), SearchStep::Reject(1, 5));
    EXPECT_EQ(steps.next_back(), SearchStep::Match(5, 6));
    EXPECT_EQ(steps.next_back(), SearchStep::Done());
}

// Every character of the haystack alphabet, searched in every text over it, both directions.
TEST(CharSearcher, AgreesWithNaiveScan) {
    const std::vector<std::string> alphabet = {"a", "\u00e9", "\u0129", "\u20ac", "\U0001F600"};
    const char32_t chars[] = {U'a', U'\u00e9', U'\u0129', U'\u20ac', U'\U0001F600', U'b'};
    const char* encodings[] = {"a", "\u00e9", "\u0129", "\u20ac", "\U0001F600", "b"};
    for (const auto& h : all_texts(alphabet, 5))
        for (usize k = 0; k < 6; ++k) {
            std::vector<ByteRange> got;
            CharSearcher s(view(h), chars[k]);
            while (auto m = s.next_match()) got.push_back(*m);
            ASSERT_EQ(got, kelp_test::naive_forward(h, encodings[k])) << h;
            got.clear();
            CharSearcher sb(view(h), chars[k]);
            while (auto m = sb.next_match_back()) got.push_back(*m);
            ASSERT_EQ(got, kelp_test::naive_backward(h, encodings[k])) << h;
        }
}

}  // namespace
