/*
 * Pins the debug text of the string iterators, internal state included, so renaming or reordering
 * a field shown there fails a test. The helper dbg formats an iterator as it stands: those
 * advanced beforehand show how the state moves, and fresh ones show the starting state. The last
 * test leaves formatting aside and checks the pieces that line and whitespace splitting yield.
 */
#include <string>
#include <vector>

#include "core/fmt/fmt_support.h"

using namespace kelp::prelude;
using fmt_test::run;

namespace {

template <class T>
std::string dbg(const T& v) {
    return run(KELP_FORMAT_ARGS("{:?}", v));
}

TEST(StrIterDebug, CharacterAndByteIterators) {
    EXPECT_EQ(dbg(str("ab").chars()), "Chars(['a', 'b'])");
    auto ci = str("h\u00e9!").char_indices();
    // Reading h, which is one byte long, moves front_offset to 1 and leaves two characters in the
    // inner iterator.
    ci.next();
    EXPECT_EQ(dbg(ci), "CharIndices { front_offset: 1, iter: Chars(['\u00e9', '!']) }");
    auto bytes = str("ab").bytes();
    EXPECT_EQ(bytes.next_back(), Some(u8{'b'}));
    EXPECT_EQ(dbg(bytes), "Bytes(Iter([97]))");
    // The debug text is 18 characters long, so right alignment in a width of 20 puts two blanks
    // before it.
    EXPECT_EQ(run(KELP_FORMAT_ARGS("[{:>20?}]", str("x").encode_utf16())), "[  EncodeUtf16 { .. }]");
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:#?}", str("a").chars())), "Chars([\n    'a',\n])");
}

TEST(StrIterDebug, SplittingIteratorsShowTheirState) {
    auto it = str("a,b").split(',');
    EXPECT_EQ(dbg(it),
              "Split(SplitInternal { start: 0, end: 3, matcher: CharSearcher { haystack: \"a,b\", finger: 0, "
              "finger_back: 3, needle: ',', utf8_size: 1, utf8_encoded: [44, 0, 0, 0] }, allow_trailing_empty: true, "
              "finished: false })");
    EXPECT_EQ(dbg(str("ab").split_terminator("b")),
              "SplitTerminator(SplitInternal { start: 0, end: 2, matcher: StrSearcher { haystack: \"ab\", needle: \"b\", "
              "searcher: TwoWay(TwoWaySearcher { crit_pos: 0, crit_pos_back: 1, period: 1, byteset: 17179869184, position: 0, "
              "end: 2, memory: 0, memory_back: 1 }) }, allow_trailing_empty: false, finished: false })");
    EXPECT_EQ(dbg(str("").matches("")),
              "Matches(StrSearcher { haystack: \"\", needle: \"\", searcher: Empty(EmptyNeedle { position: 0, end: 0, "
              "is_match_fw: true, is_match_bw: true, is_finished: false }) })");
    const char32_t set[] = {U'x'};
    // No piece has been taken yet, so count still equals the limit of 2.
    EXPECT_EQ(dbg(str("q").splitn(2, std::span<const char32_t>(set))),
              "SplitN { iter: SplitInternal { start: 0, end: 1, matcher: CharSliceSearcher(MultiCharEqSearcher { "
              "char_eq: ['x'], haystack: \"q\", char_indices: CharIndices { front_offset: 0, iter: Chars(['q']) } }), "
              "allow_trailing_empty: true, finished: false }, count: 2 }");
    EXPECT_EQ(dbg(str("a b").split_whitespace()),
              "SplitWhitespace { inner: Split(SplitInternal { start: 0, end: 3, matcher: CharPredicateSearcher { "
              "haystack: \"a b\", char_indices: CharIndices { front_offset: 0, iter: Chars(['a', ' ', 'b']) }, .. }, "
              "allow_trailing_empty: true, finished: false }) }");
    std::string lines = dbg(str("x").lines_any());
    // Searching backwards from position 0 can match only at the start, so this compares a prefix
    // and leaves the rest of the state unchecked.
    EXPECT_EQ(lines.rfind("LinesAny(Lines(SplitTerminator(SplitInternal { start: 0, end: 1, matcher: CharSearcher {", 0),
              0u);
}

TEST(StrIterDebug, EscapeIterators) {
    auto e = str("ab").escape_default();
    e.next();
    // The single character that a escapes to has been read, so its escape is Done but still held
    // in frontiter, while b waits in iter.
    EXPECT_EQ(dbg(e),
              "EscapeDefault { inner: FlatMap { iter: Chars(['b']), frontiter: EscapeDefault { state: Done } } }");
}

TEST(StrLines, LinesAndWhitespace) {
    auto collect = [](auto it) {
        std::vector<std::string> out;
        while (auto p = it.next()) out.emplace_back(p->view());
        return out;
    };
    using V = std::vector<std::string>;
    // A \r is dropped only together with the \n after it, so the lone one at the end stays.
    EXPECT_EQ(collect(str("one\r\ntwo\n\nthree\r").lines()), (V{"one", "two", "", "three\r"}));
    EXPECT_EQ(collect(str("a\n").lines()), (V{"a"}));
    EXPECT_EQ(collect(str("").lines()), V{});
    EXPECT_EQ(collect(str("  a \u3000b\t\nc  ").split_whitespace()), (V{"a", "b", "c"}));
    // U+3000 is whitespace in Unicode but not in ASCII, so it stays inside the piece here, while
    // split_whitespace above breaks on it.
    EXPECT_EQ(collect(str(" a\u3000b ").split_ascii_whitespace()), (V{"a\u3000b"}));
    EXPECT_EQ(collect(str("   ").split_whitespace()), V{});
    auto back = str("x\ny\r\n").lines();
    EXPECT_EQ(back.next_back(), Some(str("y")));
}

}  // namespace
