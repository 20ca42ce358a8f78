// The pattern operations of `str` (contains, find, split, trim, ...) and the iterators they
// return: `Split` and its relatives over the shared `SplitInternal`, `Matches` and
// `MatchIndices`. Every operation is written once over a searcher; `into_searcher` picks it.
#pragma once

#include <cstring>
#include <utility>

#include "core/src/char/methods.h"
#include "core/src/fmt/num.h"
#include "core/src/str/pattern.h"

namespace kelp::core::str::iter {

namespace detail {
// text[a..b] for offsets a searcher reported (always character boundaries).
inline ::kelp::str sub(::kelp::str text, usize a, usize b) {
    // No bounds or boundary check is made here, so callers must pass a <= b <= text.len(). The
    // result starts at text.data() + a; `Lines::strip` relies on that when it compares a piece's
    // end with the end of the whole text.
    return ::kelp::str::from_utf8_unchecked(text.data() + a, b - a);
}
}  // namespace detail

// The state shared by the splitting iterators: the unsplit remainder start..end of the
// searcher's haystack, whether an empty piece after the last match is produced, and whether the
// iterator is exhausted.
template <class S>
class SplitInternal {
public:
    // Members are initialized in declaration order, not in the order written here. `end` reads the
    // haystack length from matcher_ before `matcher` is built by moving from it, so `start` and
    // `end` must stay declared ahead of `matcher`.
    SplitInternal(S matcher_, bool allow_trailing_empty_)
        : start(0), end(matcher_.haystack().len()), matcher(static_cast<S&&>(matcher_)),
          allow_trailing_empty(allow_trailing_empty_), finished(false) {}

    // The piece before the next match; after the last match, the rest (unless it is empty and
    // trailing empties are not allowed).
    Option<::kelp::str> next() {
        // Without this test the rest of the text, once returned, could be produced a second time
        // by a later call.
        if (finished) return None;
        ::kelp::str text = matcher.haystack();
        // For "a,b" split at ",", the match is 1..2: the piece is 0..1 ("a") and start becomes 2.
        // The next call finds no match and `get_end` returns 2..3 ("b").
        Option<pattern::ByteRange> m = matcher.next_match();
        if (m.is_some()) {
            ::kelp::str piece = detail::sub(text, start, m->first);
            // The next piece begins after the match, so the matched bytes belong to no piece. Two
            // adjacent matches therefore leave an empty piece between them.
            start = m->second;
            return piece;
        }
        return get_end();
    }
    // The piece after the previous match from the back. An empty piece at the very end is
    // skipped when trailing empties are not allowed.
    Option<::kelp::str> next_back() {
        // Also stops the second pass below from going on after the first one has already returned
        // the whole rest.
        if (finished) return None;
        // Runs at most once per iterator. The flag is set before the recursive call, which would
        // otherwise recurse without end, and it stays set, so only the one empty piece at the very
        // end is dropped. From the back, "a,," first finds 3..3 (skipped), then returns 2..2
        // (empty), then "a".
        if (!allow_trailing_empty) {
            allow_trailing_empty = true;
            Option<::kelp::str> last = next_back();
            if (last.is_some() && !last->is_empty()) return last;
            // The recursive call found no match and took an empty rest, as with an empty text, so
            // nothing is left to look for.
            if (finished) return None;
        }
        ::kelp::str text = matcher.haystack();
        // For "a,b" split at ",", the match 1..2 gives the piece 2..3 ("b") and moves end to 1.
        // The next call finds no match and returns 0..1 ("a").
        Option<pattern::ByteRange> m = matcher.next_match_back();
        if (m.is_some()) {
            ::kelp::str piece = detail::sub(text, m->second, end);
            // The remainder now ends where the match begins. A later `next` or `get_end` uses this
            // smaller end, which is how pieces taken from both sides do not overlap.
            end = m->first;
            return piece;
        }
        // The first piece of the text is returned even when it is empty: ",a" gives "a" and then
        // "" from the back.
        finished = true;
        return detail::sub(text, start, end);
    }
    // The unsplit rest, once: empty counts only when trailing empties are allowed.
    Option<::kelp::str> get_end() {
        // Reached from `next` when the matches have run out, and from `CountedSplitter` when its
        // last piece is due, even though matches may remain. With an empty text, start and end are
        // both 0: one empty piece if trailing empties are allowed, otherwise none.
        if (!finished && (allow_trailing_empty || start < end)) {
            finished = true;
            return detail::sub(matcher.haystack(), start, end);
        }
        return None;
    }
    // The text not yet split; none once exhausted.
    Option<::kelp::str> remainder() const {
        // The range is read without touching the searcher, so asking for the remainder does not
        // advance the iteration. After "a" has been taken from "a,b,c" it is "b,c".
        if (finished) return None;
        return detail::sub(matcher.haystack(), start, end);
    }

    // Byte offsets into the haystack, with start <= end. `next` only raises start and `next_back`
    // only lowers end.
    usize start;
    usize end;
    // Owns the search position and supplies the haystack. Its position has to advance together
    // with start and end, so a match must not be taken from it without updating them.
    S matcher;
    // Not constant: the first `next_back` turns it on, since the empty piece it guards against has
    // then been dealt with and further empty pieces lie inside the text.
    bool allow_trailing_empty;
    bool finished;
};

namespace detail {
// The four splitting iterators: `Reverse` takes the pieces from the back, `Trailing` keeps the
// empty piece after a final match. `next_back` (the other direction) needs a searcher whose
// directions may be mixed.
template <class It, class S, bool Reverse, bool Trailing>
class Splitter : public core::iter::RangeFor<It> {
public:
    explicit Splitter(S matcher) : inner_(static_cast<S&&>(matcher), Trailing) {}
    // This is an ordinary conditional, so both arms are compiled whatever `Reverse` is. A searcher
    // therefore has to offer `next_match` and `next_match_back` even for an iterator that runs one
    // way.
    Option<::kelp::str> next() { return Reverse ? inner_.next_back() : inner_.next(); }
    // The constraint is on this method and not on the class, so the iterator still works with
    // other searchers and merely lacks the second direction.
    Option<::kelp::str> next_back()
        requires S::double_ended
    {
        return Reverse ? inner_.next() : inner_.next_back();
    }
    // The text not yet split; none once exhausted.
    Option<::kelp::str> remainder() const { return inner_.remainder(); }
    // Read access for the `Debug` output and for `Lines::strip`, which needs the haystack behind
    // the pieces.
    const SplitInternal<S>& internal() const { return inner_; }

private:
    SplitInternal<S> inner_;
};
}  // namespace detail

// The pieces between matches, from the front.
template <class S>
class Split : public detail::Splitter<Split<S>, S, false, true> {
    using detail::Splitter<Split<S>, S, false, true>::Splitter;
};
// The pieces between matches, from the back.
template <class S>
class RSplit : public detail::Splitter<RSplit<S>, S, true, true> {
    using detail::Splitter<RSplit<S>, S, true, true>::Splitter;
};
// As `Split`, without an empty piece after a final match.
template <class S>
class SplitTerminator : public detail::Splitter<SplitTerminator<S>, S, false, false> {
    using detail::Splitter<SplitTerminator<S>, S, false, false>::Splitter;
};
// As `RSplit`, without an empty piece after a final match.
template <class S>
class RSplitTerminator : public detail::Splitter<RSplitTerminator<S>, S, true, false> {
    using detail::Splitter<RSplitTerminator<S>, S, true, false>::Splitter;
};

namespace detail {
// `SplitN` and `RSplitN`: at most `count` pieces, the last being the unsplit rest.
template <class It, class S, bool Reverse>
class CountedSplitter : public core::iter::RangeFor<It> {
public:
    // Trailing empties are allowed, so an empty final piece counts as one of the `count` pieces.
    CountedSplitter(S matcher, usize count) : inner_(static_cast<S&&>(matcher), true), count_(count) {}
    Option<::kelp::str> next() {
        // Covers a count of 0 given at construction as well as a used-up one, and keeps the
        // decrement below from wrapping around.
        if (count_ == 0) return None;
        // The last permitted piece is the rest, uncut. With count 2, "a,b,c" gives "a" (count 1)
        // and then "b,c" (count 0). A count of 1 returns the whole text without searching. If the
        // matches ran out earlier, the inner iterator is already finished and this gives none.
        if (--count_ == 0) return inner_.get_end();
        return Reverse ? inner_.next_back() : inner_.next();
    }
    Option<::kelp::str> remainder() const { return inner_.remainder(); }
    const SplitInternal<S>& internal() const { return inner_; }
    // The number of pieces still permitted, which falls with each call of `next`; it is not the
    // limit first passed in.
    usize count() const { return count_; }

private:
    SplitInternal<S> inner_;
    usize count_;
};

// The match iterators: `Reverse` takes the matches from the back, `Indexed` yields each with
// its byte offset.
template <class It, class S, bool Reverse, bool Indexed>
class MatchesOf : public core::iter::RangeFor<It> {
public:
    using Item = ::std::conditional_t<Indexed, ::std::pair<usize, ::kelp::str>, ::kelp::str>;
    explicit MatchesOf(S matcher) : matcher_(static_cast<S&&>(matcher)) {}
    // As in `Splitter`, both arms are compiled, so the searcher needs both match methods. Only the
    // direction differs between them; `take` turns either result into an item.
    Option<Item> next() { return take(Reverse ? matcher_.next_match_back() : matcher_.next_match()); }
    Option<Item> next_back()
        requires S::double_ended
    {
        return take(Reverse ? matcher_.next_match() : matcher_.next_match_back());
    }
    const S& matcher() const { return matcher_; }

private:
    // Converts a matched range into the item type. Since it does not change the searcher, the
    // range has to be fetched first, by the caller.
    Option<Item> take(Option<pattern::ByteRange> m) const {
        if (m.is_none()) return None;
        ::kelp::str text = sub(matcher_.haystack(), m->first, m->second);
        // The offset counts bytes from the start of the haystack in both directions. For "bc" in
        // "abcabc" the items are (1, "bc") and (4, "bc"), and the reverse iterator reports the
        // same numbers starting with 4.
        if constexpr (Indexed)
            return Item{m->first, text};
        else
            return text;
    }
    S matcher_;
};
}  // namespace detail

// At most `count` pieces from the front (back); the last is the unsplit rest.
template <class S>
class SplitN : public detail::CountedSplitter<SplitN<S>, S, false> {
    using detail::CountedSplitter<SplitN<S>, S, false>::CountedSplitter;
};
// The unsplit rest is the front of the text here: with count 2, "a,b,c" gives "c" and then "a,b",
// because `next_back` has already lowered the end that `get_end` cuts at.
template <class S>
class RSplitN : public detail::CountedSplitter<RSplitN<S>, S, true> {
    using detail::CountedSplitter<RSplitN<S>, S, true>::CountedSplitter;
};

// The matched texts from the front (back).
template <class S>
class Matches : public detail::MatchesOf<Matches<S>, S, false, false> {
    using detail::MatchesOf<Matches<S>, S, false, false>::MatchesOf;
};
template <class S>
class RMatches : public detail::MatchesOf<RMatches<S>, S, true, false> {
    using detail::MatchesOf<RMatches<S>, S, true, false>::MatchesOf;
};
// The matches with their byte offsets, from the front (back).
template <class S>
class MatchIndices : public detail::MatchesOf<MatchIndices<S>, S, false, true> {
    using detail::MatchesOf<MatchIndices<S>, S, false, true>::MatchesOf;
};
template <class S>
class RMatchIndices : public detail::MatchesOf<RMatchIndices<S>, S, true, true> {
    using detail::MatchesOf<RMatchIndices<S>, S, true, true>::MatchesOf;
};

// The lines of a text: the pieces ended by "\n", without it and without a "\r" just before it;
// a last piece without a line feed is a line as it is, an empty one is none.
class Lines : public core::iter::RangeFor<Lines> {
public:
    // Built on `SplitTerminator` so that a final line feed opens no further line: "a\n" is one
    // line and an empty text has none, while "a\n\nb" keeps its empty middle line.
    explicit Lines(::kelp::str s) : inner_(pattern::CharSearcher(s, U'\n')) {}
    Option<::kelp::str> next() { return strip(inner_.next()); }
    // Shares the remaining text with `next`, so lines may be taken from both ends until they meet.
    // `strip` does not depend on the direction, as it looks only at where the line sits in the
    // text.
    Option<::kelp::str> next_back() { return strip(inner_.next_back()); }
    const SplitTerminator<pattern::CharSearcher>& inner() const { return inner_; }

private:
    // Works out from the line's position whether a line feed followed it, since the piece itself
    // no longer shows that. In "a\r\nb\r" the first line ends before the end of the text and
    // becomes "a"; the second ends exactly there and stays "b\r".
    Option<::kelp::str> strip(Option<::kelp::str> line) const {
        if (line.is_none()) return line;
        ::kelp::str text = inner_.internal().matcher.haystack();
        // Comparing pointers is valid because the line is a part of the same haystack. In the
        // condition below, the emptiness test has to come before the byte access, as len() - 1
        // would wrap for an empty line.
        const char* end = line->data() + line->len();
        // Only a line ended by a line feed loses a carriage return.
        if (end != text.data() + text.len() && !line->is_empty() && line->byte(line->len() - 1) == '\r')
            return ::kelp::str::from_utf8_unchecked(line->data(), line->len() - 1);
        // Reached by the unterminated last line and by lines without a carriage return. Where one
        // is removed, it is only one: "x\r\r\n" yields "x\r".
        return line;
    }
    SplitTerminator<pattern::CharSearcher> inner_;
};

// The same lines (kept for programs that use the older name).
class LinesAny : public core::iter::RangeFor<LinesAny> {
public:
    explicit LinesAny(::kelp::str s) : inner_(s) {}
    Option<::kelp::str> next() { return inner_.next(); }
    Option<::kelp::str> next_back() { return inner_.next_back(); }
    const Lines& inner() const { return inner_; }

private:
    Lines inner_;
};

namespace detail {
struct IsAsciiWhitespace {
    // The vertical tab (U+000B) is not accepted here although it has the Unicode White_Space
    // property, so `split_ascii_whitespace` and `split_whitespace` differ even on some pure ASCII
    // texts.
    bool operator()(char32_t c) const { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r'; }
};
// A function object without state, used both as a type argument of `WhitespaceSplit` and as a
// pattern value by `trim`, `trim_start` and `trim_end`.
struct IsUnicodeWhitespace {
    bool operator()(char32_t c) const { return char_::is_whitespace(c); }
};
// The non-empty pieces between characters that `Ws` accepts.
template <class It, class Ws>
class WhitespaceSplit : public core::iter::RangeFor<It> {
public:
    using Inner = Split<pattern::CharPredicateSearcher<Ws>>;
    // The predicate is default-constructed, so `Ws` has to be a type that needs no arguments.
    explicit WhitespaceSplit(::kelp::str s) : inner(pattern::CharPredicateSearcher<Ws>(s, Ws{})) {}
    // Adjacent, leading and trailing whitespace gives empty pieces in the underlying split, and
    // the loop passes over them. " a  b" splits into "", "a", "", "b" and yields "a", "b". A text
    // of whitespace alone runs through to none.
    Option<::kelp::str> next() {
        for (;;) {
            Option<::kelp::str> p = inner.next();
            if (p.is_none() || !p->is_empty()) return p;
        }
    }
    // Takes from the same `inner` as `next`, so both ends draw on one remainder. It compiles only
    // if the predicate searcher is double-ended.
    Option<::kelp::str> next_back() {
        for (;;) {
            Option<::kelp::str> p = inner.next_back();
            if (p.is_none() || !p->is_empty()) return p;
        }
    }
    Inner inner;
};
}  // namespace detail

// The pieces between runs of White_Space characters, never empty.
class SplitWhitespace : public detail::WhitespaceSplit<SplitWhitespace, detail::IsUnicodeWhitespace> {
    using WhitespaceSplit::WhitespaceSplit;
};
// The pieces between runs of ASCII whitespace (space, tab, line feed, form feed, carriage return).
class SplitAsciiWhitespace : public detail::WhitespaceSplit<SplitAsciiWhitespace, detail::IsAsciiWhitespace> {
    using WhitespaceSplit::WhitespaceSplit;
};

}  // namespace kelp::core::str::iter

namespace kelp {
// The iterator refers to the bytes of this text, so they have to outlive both the iterator and the
// lines taken from it.
inline core::str::iter::Lines str::lines() const { return core::str::iter::Lines(*this); }
inline core::str::iter::LinesAny str::lines_any() const { return core::str::iter::LinesAny(*this); }
inline core::str::iter::SplitWhitespace str::split_whitespace() const { return core::str::iter::SplitWhitespace(*this); }
inline core::str::iter::SplitAsciiWhitespace str::split_ascii_whitespace() const {
    return core::str::iter::SplitAsciiWhitespace(*this);
}
}  // namespace kelp

namespace kelp::core::fmt {
// SplitInternal { start, end, matcher, allow_trailing_empty, finished }, wrapped by each
// splitting iterator as a tuple named after it (SplitN and RSplitN as { iter, count }); the
// match iterators wrap their searcher.
template <class S>
struct Debug<str::iter::SplitInternal<S>> {
    // Formatting the `matcher` field needs a `Debug` for the searcher type, so a new searcher must
    // have one before its iterators can be printed.
    static Result fmt(const str::iter::SplitInternal<S>& s, Formatter& f) {
        return DebugStruct(f, "SplitInternal")
            .field("start", s.start)
            .field("end", s.end)
            .field("matcher", s.matcher)
            .field("allow_trailing_empty", s.allow_trailing_empty)
            .field("finished", s.finished)
            .finish();
    }
};
namespace detail {
// The general template is declared but not defined. Naming `IterName<It>::name` for an iterator
// without a specialization is then a failed constraint and not a hard error, which keeps the
// generic `Debug` below away from unrelated templates. A new iterator template needs its own entry
// here to be printable.
template <template <class> class It>
struct IterName;
template <>
struct IterName<str::iter::Split> {
    static constexpr ::kelp::str name = "Split";
};
template <>
struct IterName<str::iter::RSplit> {
    static constexpr ::kelp::str name = "RSplit";
};
template <>
struct IterName<str::iter::SplitTerminator> {
    static constexpr ::kelp::str name = "SplitTerminator";
};
template <>
struct IterName<str::iter::RSplitTerminator> {
    static constexpr ::kelp::str name = "RSplitTerminator";
};
template <>
struct IterName<str::iter::SplitN> {
    static constexpr ::kelp::str name = "SplitN";
};
template <>
struct IterName<str::iter::RSplitN> {
    static constexpr ::kelp::str name = "RSplitN";
};
template <>
struct IterName<str::iter::Matches> {
    static constexpr ::kelp::str name = "Matches";
};
template <>
struct IterName<str::iter::RMatches> {
    static constexpr ::kelp::str name = "RMatches";
};
template <>
struct IterName<str::iter::MatchIndices> {
    static constexpr ::kelp::str name = "MatchIndices";
};
template <>
struct IterName<str::iter::RMatchIndices> {
    static constexpr ::kelp::str name = "RMatchIndices";
};
}  // namespace detail
// Serves the iterators listed in `IterName`, all of which take a single searcher parameter. The
// constraint keeps this from claiming other one-parameter templates that have a `Debug` of their
// own.
template <template <class> class It, class S>
    requires requires { detail::IterName<It>::name; }
struct Debug<It<S>> {
    static Result fmt(const It<S>& it, Formatter& f) {
        constexpr ::kelp::str name = detail::IterName<It>::name;
        // The shape is chosen by the accessors the iterator has, and the order matters. The
        // counted iterators have both `count` and `internal`, so `count` must be tested first or
        // they would print without it. The match iterators have neither and fall through to
        // `matcher`.
        if constexpr (requires { it.count(); })
            return DebugStruct(f, name).field("iter", it.internal()).field("count", it.count()).finish();
        else if constexpr (requires { it.internal(); })
            return DebugTuple(f, name).field(it.internal()).finish();
        else
            return DebugTuple(f, name).field(it.matcher()).finish();
    }
};
// Lines(SplitTerminator(..)), LinesAny(Lines(..)), SplitWhitespace { inner: Split(..) }.
template <>
struct Debug<str::iter::Lines> {
    // `Lines` is a plain class and not an instance of a one-parameter template, so the generic
    // `Debug` cannot match it. The same holds for the three types that follow.
    KELP_API static Result fmt(const str::iter::Lines& it, Formatter& f);
};
template <>
struct Debug<str::iter::LinesAny> {
    KELP_API static Result fmt(const str::iter::LinesAny& it, Formatter& f);
};
template <>
struct Debug<str::iter::SplitWhitespace> {
    KELP_API static Result fmt(const str::iter::SplitWhitespace& it, Formatter& f);
};
template <>
struct Debug<str::iter::SplitAsciiWhitespace> {
    KELP_API static Result fmt(const str::iter::SplitAsciiWhitespace& it, Formatter& f);
};
}  // namespace kelp::core::fmt

namespace kelp::core::str::pattern::detail {

// Each operation once, over any searcher.

template <class S>
bool is_prefix_of(S s) {
    // Takes a single step and never searches further, so the cost does not grow with the text. A
    // rejection or the end of the search as the first step means no prefix. The searcher is taken
    // by value and used up.
    SearchStep step = s.next();
    return step.is_match() && step.start() == 0;
}
template <class S>
bool is_suffix_of(S s) {
    // The mirror of `is_prefix_of`: one step from the back, which must be a match that reaches the
    // end of the haystack.
    SearchStep step = s.next_back();
    return step.is_match() && step.end() == s.haystack().len();
}
template <class S>
Option<usize> find_in(S s) {
    // The result is a byte offset and not a character count: in "héllo" the first 'l' is at 3,
    // because 'é' takes two bytes.
    Option<ByteRange> m = s.next_match();
    if (m.is_none()) return None;
    return m->first;
}
template <class S>
Option<usize> rfind_in(S s) {
    // Still the start of the match, though the search runs from the back: the last "bc" in
    // "abcabc" gives 4, not 6.
    Option<ByteRange> m = s.next_match_back();
    if (m.is_none()) return None;
    return m->first;
}
// The matched bytes go to neither half. For "k=v=w" and "=", the first match 1..2 gives "k" and
// "v=w", the last match 3..4 gives "k=v" and "w". A match at either edge leaves that half empty.
// `text` must be the text that was searched, as the offsets are applied to it.
inline Option<::std::pair<::kelp::str, ::kelp::str>> split_at_match(::kelp::str text, Option<ByteRange> m) {
    if (m.is_none()) return None;
    return ::std::pair{iter::detail::sub(text, 0, m->first), iter::detail::sub(text, m->second, text.len())};
}
template <class S>
::kelp::str trim_start_with(S s) {
    ::kelp::str text = s.haystack();
    // Starting at the length makes a text of nothing but matches, or an empty text, come out
    // empty. Otherwise the first rejected range marks where the kept text begins: "xxab" trimmed
    // of 'x' is rejected from 2 on, leaving "ab".
    usize i = text.len();
    Option<ByteRange> r = s.next_reject();
    if (r.is_some()) i = r->first;
    return iter::detail::sub(text, i, text.len());
}
template <class S>
::kelp::str trim_end_with(S s) {
    ::kelp::str text = s.haystack();
    // Zero is the counterpart of the length in `trim_start_with`: with no rejected range, nothing
    // is kept. For "abxx" trimmed of 'x' the last rejected range ends at 2, leaving "ab".
    usize j = 0;
    Option<ByteRange> r = s.next_reject_back();
    if (r.is_some()) j = r->second;
    return iter::detail::sub(text, 0, j);
}
// Both ends with one searcher when its directions may be mixed; otherwise the front first and
// the back of what remains with a fresh searcher.
template <class S, class Make>
::kelp::str trim_both_with(S s, Make&& make) {
    // Decided at compile time, so `make` is called only for searchers whose directions may not be
    // mixed.
    if constexpr (S::double_ended) {
        ::kelp::str text = s.haystack();
        // Both stay 0 if everything matches, and the result is then empty.
        usize i = 0, j = 0;
        Option<ByteRange> r = s.next_reject();
        if (r.is_some()) {
            i = r->first;
            // The end of the first rejected range is the fallback for the back. In "xax" trimmed
            // of 'x' the front search consumes the only rejected range, 1..2, so the back search
            // finds none; without this, j would stay 0, below i.
            j = r->second;
        }
        Option<ByteRange> rb = s.next_reject_back();
        if (rb.is_some()) j = rb->second;
        return iter::detail::sub(text, i, j);
    } else {
        // The fresh searcher sees only what the first pass left, so bytes trimmed at the front
        // cannot take part in a match at the back. Trimming "aba" from "ababa" this way removes
        // 0..3 and leaves "ba". The moved-from `s` is not used again.
        return trim_end_with(make(trim_start_with(static_cast<S&&>(s))));
    }
}
template <class S>
Option<::kelp::str> strip_prefix_with(S s) {
    // Removes one match at most, unlike trimming: stripping 'x' from "xxa" leaves "xa". No match
    // at the start gives none and not the unchanged text, so a caller can tell the two cases
    // apart.
    SearchStep step = s.next();
    if (step.is_match() && step.start() == 0) return iter::detail::sub(s.haystack(), step.end(), s.haystack().len());
    return None;
}
template <class S>
Option<::kelp::str> strip_suffix_with(S s) {
    // Keeps everything before the final match. The match has to end exactly at the end of the
    // haystack.
    SearchStep step = s.next_back();
    if (step.is_match() && step.end() == s.haystack().len()) return iter::detail::sub(s.haystack(), 0, step.start());
    return None;
}

// The caller must make sure that at + pat.len() does not exceed text.len(); `starts_with` and
// `ends_with` test the lengths first. An empty pattern never reaches memcmp, which requires valid
// pointers even for a length of zero.
inline bool bytes_at(::kelp::str text, usize at, ::kelp::str pat) {
    return pat.is_empty() || ::std::memcmp(text.data() + at, pat.data(), pat.len()) == 0;
}
// A character's encoding compared with the first or last bytes of a text.
inline bool char_prefix(::kelp::str text, char32_t c) {
    // Four bytes are enough for the UTF-8 form of any character. Only the first n are filled and
    // compared: 'é' gives n = 2. The length test has to come before memcmp to keep the read inside
    // the text.
    u8 buf[4];
    usize n = char_::encode_utf8_raw(c, buf);
    return text.len() >= n && ::std::memcmp(text.data(), buf, n) == 0;
}
inline bool char_suffix(::kelp::str text, char32_t c) {
    u8 buf[4];
    usize n = char_::encode_utf8_raw(c, buf);
    // Comparing bytes is enough: a UTF-8 encoding begins with a byte that cannot be a continuation
    // byte, so a match cannot start in the middle of another character.
    return text.len() >= n && ::std::memcmp(text.data() + text.len() - n, buf, n) == 0;
}



}  // namespace kelp::core::str::pattern::detail

namespace kelp {

namespace core::str::pattern::detail {
// The common entry for the character patterns: `into_pattern` first brings the argument to its
// working form, then `into_searcher` chooses the searcher for it. String patterns do not come
// through here but use `StrSearcher` directly.
template <CharPattern P>
auto searcher(::kelp::str text, const P& pat) {
    return into_searcher(text, into_pattern(pat));
}
}  // namespace core::str::pattern::detail

// Stops at the first match; the rest of the text is not searched.
inline bool str::contains(str pat) const { return core::str::pattern::StrSearcher(*this, pat).next_match().is_some(); }
template <core::str::pattern::CharPattern P>
bool str::contains(const P& pat) const {
    return core::str::pattern::detail::searcher(*this, pat).next_match().is_some();
}

inline bool str::starts_with(str pat) const {
    // The length test guards the comparison and has to stay first. An empty pattern passes both
    // tests, so every text starts with it.
    return pat.len() <= len() && core::str::pattern::detail::bytes_at(*this, 0, pat);
}
template <core::str::pattern::CharPattern P>
bool str::starts_with(const P& pat) const {
    // The test is on the converted pattern and not on P, so whatever `into_pattern` turns into a
    // char32_t takes the direct byte comparison. Other patterns, such as predicates, need a
    // searcher step.
    auto p = core::str::pattern::into_pattern(pat);
    if constexpr (::std::is_same_v<decltype(p), char32_t>)
        return core::str::pattern::detail::char_prefix(*this, p);
    else
        return core::str::pattern::detail::is_prefix_of(core::str::pattern::into_searcher(*this, p));
}
inline bool str::ends_with(str pat) const {
    // The length test also protects the subtraction, which would wrap for a pattern longer than
    // the text.
    return pat.len() <= len() && core::str::pattern::detail::bytes_at(*this, len() - pat.len(), pat);
}
template <core::str::pattern::CharPattern P>
bool str::ends_with(const P& pat) const {
    auto p = core::str::pattern::into_pattern(pat);
    if constexpr (::std::is_same_v<decltype(p), char32_t>)
        return core::str::pattern::detail::char_suffix(*this, p);
    else
        return core::str::pattern::detail::is_suffix_of(core::str::pattern::into_searcher(*this, p));
}

inline Option<usize> str::find(str pat) const {
    return core::str::pattern::detail::find_in(core::str::pattern::StrSearcher(*this, pat));
}
template <core::str::pattern::CharPattern P>
Option<usize> str::find(const P& pat) const {
    return core::str::pattern::detail::find_in(core::str::pattern::detail::searcher(*this, pat));
}
inline Option<usize> str::rfind(str pat) const {
    return core::str::pattern::detail::rfind_in(core::str::pattern::StrSearcher(*this, pat));
}
template <core::str::pattern::CharPattern P>
Option<usize> str::rfind(const P& pat) const {
    return core::str::pattern::detail::rfind_in(core::str::pattern::detail::searcher(*this, pat));
}

// Yields at least one piece, since the rest counts even when empty: an empty text without a match
// gives one empty piece, and "a,,b," at "," gives "a", "", "b", "".
inline core::str::iter::Split<core::str::pattern::StrSearcher> str::split(str pat) const {
    return core::str::iter::Split<core::str::pattern::StrSearcher>(core::str::pattern::StrSearcher(*this, pat));
}
template <core::str::pattern::CharPattern P>
core::str::iter::Split<core::str::pattern::searcher_t<P>> str::split(const P& pat) const {
    return core::str::iter::Split<core::str::pattern::searcher_t<P>>(core::str::pattern::detail::searcher(*this, pat));
}
inline core::str::iter::RSplit<core::str::pattern::StrSearcher> str::rsplit(str pat) const {
    return core::str::iter::RSplit<core::str::pattern::StrSearcher>(core::str::pattern::StrSearcher(*this, pat));
}
template <core::str::pattern::CharPattern P>
core::str::iter::RSplit<core::str::pattern::searcher_t<P>> str::rsplit(const P& pat) const {
    return core::str::iter::RSplit<core::str::pattern::searcher_t<P>>(core::str::pattern::detail::searcher(*this, pat));
}
// Only the empty piece after a final match is dropped, so "a,b" and "a,b," both give "a", "b".
// Empty pieces at the front or in the middle stay.
inline core::str::iter::SplitTerminator<core::str::pattern::StrSearcher> str::split_terminator(str pat) const {
    return core::str::iter::SplitTerminator<core::str::pattern::StrSearcher>(
        core::str::pattern::StrSearcher(*this, pat));
}
template <core::str::pattern::CharPattern P>
core::str::iter::SplitTerminator<core::str::pattern::searcher_t<P>> str::split_terminator(const P& pat) const {
    return core::str::iter::SplitTerminator<core::str::pattern::searcher_t<P>>(
        core::str::pattern::detail::searcher(*this, pat));
}
inline core::str::iter::RSplitTerminator<core::str::pattern::StrSearcher> str::rsplit_terminator(str pat) const {
    return core::str::iter::RSplitTerminator<core::str::pattern::StrSearcher>(
        core::str::pattern::StrSearcher(*this, pat));
}
template <core::str::pattern::CharPattern P>
core::str::iter::RSplitTerminator<core::str::pattern::searcher_t<P>> str::rsplit_terminator(const P& pat) const {
    return core::str::iter::RSplitTerminator<core::str::pattern::searcher_t<P>>(
        core::str::pattern::detail::searcher(*this, pat));
}
// n limits the pieces, not the cuts, so at most n - 1 matches are used. With n = 0 nothing is
// produced.
inline core::str::iter::SplitN<core::str::pattern::StrSearcher> str::splitn(usize n, str pat) const {
    return core::str::iter::SplitN<core::str::pattern::StrSearcher>(core::str::pattern::StrSearcher(*this, pat), n);
}
template <core::str::pattern::CharPattern P>
core::str::iter::SplitN<core::str::pattern::searcher_t<P>> str::splitn(usize n, const P& pat) const {
    return core::str::iter::SplitN<core::str::pattern::searcher_t<P>>(core::str::pattern::detail::searcher(*this, pat),
                                                                      n);
}
inline core::str::iter::RSplitN<core::str::pattern::StrSearcher> str::rsplitn(usize n, str pat) const {
    return core::str::iter::RSplitN<core::str::pattern::StrSearcher>(core::str::pattern::StrSearcher(*this, pat), n);
}
template <core::str::pattern::CharPattern P>
core::str::iter::RSplitN<core::str::pattern::searcher_t<P>> str::rsplitn(usize n, const P& pat) const {
    return core::str::iter::RSplitN<core::str::pattern::searcher_t<P>>(
        core::str::pattern::detail::searcher(*this, pat), n);
}
// The searcher is a temporary, which is fine here because the match it hands over consists of
// offsets; the two halves are cut from this text.
inline Option<::std::pair<str, str>> str::split_once(str pat) const {
    return core::str::pattern::detail::split_at_match(
        *this, core::str::pattern::StrSearcher(*this, pat).next_match());
}
template <core::str::pattern::CharPattern P>
Option<::std::pair<str, str>> str::split_once(const P& pat) const {
    return core::str::pattern::detail::split_at_match(
        *this, core::str::pattern::detail::searcher(*this, pat).next_match());
}
inline Option<::std::pair<str, str>> str::rsplit_once(str pat) const {
    return core::str::pattern::detail::split_at_match(
        *this, core::str::pattern::StrSearcher(*this, pat).next_match_back());
}
template <core::str::pattern::CharPattern P>
Option<::std::pair<str, str>> str::rsplit_once(const P& pat) const {
    return core::str::pattern::detail::split_at_match(
        *this, core::str::pattern::detail::searcher(*this, pat).next_match_back());
}

inline core::str::iter::Matches<core::str::pattern::StrSearcher> str::matches(str pat) const {
    return core::str::iter::Matches<core::str::pattern::StrSearcher>(core::str::pattern::StrSearcher(*this, pat));
}
template <core::str::pattern::CharPattern P>
core::str::iter::Matches<core::str::pattern::searcher_t<P>> str::matches(const P& pat) const {
    return core::str::iter::Matches<core::str::pattern::searcher_t<P>>(core::str::pattern::detail::searcher(*this, pat));
}
inline core::str::iter::RMatches<core::str::pattern::StrSearcher> str::rmatches(str pat) const {
    return core::str::iter::RMatches<core::str::pattern::StrSearcher>(core::str::pattern::StrSearcher(*this, pat));
}
template <core::str::pattern::CharPattern P>
core::str::iter::RMatches<core::str::pattern::searcher_t<P>> str::rmatches(const P& pat) const {
    return core::str::iter::RMatches<core::str::pattern::searcher_t<P>>(
        core::str::pattern::detail::searcher(*this, pat));
}
inline core::str::iter::MatchIndices<core::str::pattern::StrSearcher> str::match_indices(str pat) const {
    return core::str::iter::MatchIndices<core::str::pattern::StrSearcher>(core::str::pattern::StrSearcher(*this, pat));
}
template <core::str::pattern::CharPattern P>
core::str::iter::MatchIndices<core::str::pattern::searcher_t<P>> str::match_indices(const P& pat) const {
    return core::str::iter::MatchIndices<core::str::pattern::searcher_t<P>>(
        core::str::pattern::detail::searcher(*this, pat));
}
inline core::str::iter::RMatchIndices<core::str::pattern::StrSearcher> str::rmatch_indices(str pat) const {
    return core::str::iter::RMatchIndices<core::str::pattern::StrSearcher>(
        core::str::pattern::StrSearcher(*this, pat));
}
template <core::str::pattern::CharPattern P>
core::str::iter::RMatchIndices<core::str::pattern::searcher_t<P>> str::rmatch_indices(const P& pat) const {
    return core::str::iter::RMatchIndices<core::str::pattern::searcher_t<P>>(
        core::str::pattern::detail::searcher(*this, pat));
}

inline str str::trim_matches(str pat) const {
    // The lambda builds the second searcher when `trim_both_with` needs one for the remaining
    // text. It must use the same pattern as the first, or the two ends would be trimmed by
    // different rules.
    return core::str::pattern::detail::trim_both_with(core::str::pattern::StrSearcher(*this, pat),
                                                      [pat](str rest) { return core::str::pattern::StrSearcher(rest, pat); });
}
template <core::str::pattern::CharPattern P>
str str::trim_matches(const P& pat) const {
    // Capturing `pat` by reference is enough, since the lambda is used only during this call.
    return core::str::pattern::detail::trim_both_with(core::str::pattern::detail::searcher(*this, pat),
                                                      [&pat](str rest) { return core::str::pattern::detail::searcher(rest, pat); });
}
inline str str::trim_start_matches(str pat) const {
    return core::str::pattern::detail::trim_start_with(core::str::pattern::StrSearcher(*this, pat));
}
template <core::str::pattern::CharPattern P>
str str::trim_start_matches(const P& pat) const {
    return core::str::pattern::detail::trim_start_with(core::str::pattern::detail::searcher(*this, pat));
}
inline str str::trim_end_matches(str pat) const {
    return core::str::pattern::detail::trim_end_with(core::str::pattern::StrSearcher(*this, pat));
}
template <core::str::pattern::CharPattern P>
str str::trim_end_matches(const P& pat) const {
    return core::str::pattern::detail::trim_end_with(core::str::pattern::detail::searcher(*this, pat));
}
inline Option<str> str::strip_prefix(str pat) const {
    // Once the prefix is known to be there, pat.len() cannot exceed len(), so the subtraction
    // below does not wrap. An empty pattern gives back the whole text, not none.
    if (!starts_with(pat)) return None;
    return from_utf8_unchecked(data() + pat.len(), len() - pat.len());
}
template <core::str::pattern::CharPattern P>
Option<str> str::strip_prefix(const P& pat) const {
    // Goes through a searcher even for a single character, because the length of the matched text
    // is needed and the step supplies it.
    return core::str::pattern::detail::strip_prefix_with(core::str::pattern::detail::searcher(*this, pat));
}
inline Option<str> str::strip_suffix(str pat) const {
    if (!ends_with(pat)) return None;
    return from_utf8_unchecked(data(), len() - pat.len());
}
template <core::str::pattern::CharPattern P>
Option<str> str::strip_suffix(const P& pat) const {
    return core::str::pattern::detail::strip_suffix_with(core::str::pattern::detail::searcher(*this, pat));
}
// Uses the same predicate as `split_whitespace`, so both agree on what counts as whitespace. A
// text of whitespace alone becomes empty.
inline str str::trim() const { return trim_matches(core::str::iter::detail::IsUnicodeWhitespace{}); }
inline str str::trim_start() const { return trim_start_matches(core::str::iter::detail::IsUnicodeWhitespace{}); }
inline str str::trim_end() const { return trim_end_matches(core::str::iter::detail::IsUnicodeWhitespace{}); }

}  // namespace kelp
