// Searching text for patterns: the steps a searcher reports, one searcher per kind of pattern
// (a text, a character, a set of characters, a character predicate), and the overload set
// `into_searcher` that maps a pattern onto its searcher at compile time.
#pragma once

#include <span>
#include <type_traits>
#include <utility>

#include "core/src/char/encode.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/debug.h"
#include "core/src/fmt/num.h"
#include "core/src/meta/meta.h"
#include "core/src/option/option.h"
#include "core/src/slice/memchr.h"
#include "core/src/str/iter.h"
#include "core/src/str/validations.h"

namespace kelp::core::str::pattern {

// Byte offsets [first, second) of a match or of a rejected stretch of the haystack.
using ByteRange = ::std::pair<usize, usize>;

// One step of a searcher. The steps of one direction cover the haystack in order without gaps:
// `Match(a, b)` is a match at a..b, `Reject(a, b)` a stretch that holds no start of a match
// (both ends on character boundaries), `Done` the end.
class SearchStep {
public:
    enum class Kind : u8 { Match, Reject, Done };

    static constexpr SearchStep Match(usize a, usize b) { return SearchStep(Kind::Match, a, b); }
    static constexpr SearchStep Reject(usize a, usize b) { return SearchStep(Kind::Reject, a, b); }
    static constexpr SearchStep Done() { return SearchStep(Kind::Done, 0, 0); }

    constexpr Kind kind() const { return kind_; }
    constexpr bool is_match() const { return kind_ == Kind::Match; }
    constexpr bool is_reject() const { return kind_ == Kind::Reject; }
    constexpr bool is_done() const { return kind_ == Kind::Done; }
    // The range of a `Match` or `Reject` (0..0 for `Done`).
    constexpr usize start() const { return a_; }
    constexpr usize end() const { return b_; }
    constexpr ByteRange range() const { return {a_, b_}; }

    friend constexpr bool operator==(SearchStep x, SearchStep y) {
        return x.kind_ == y.kind_ && x.a_ == y.a_ && x.b_ == y.b_;
    }

private:
    constexpr SearchStep(Kind k, usize a, usize b) : kind_(k), a_(a), b_(b) {}
    Kind kind_;
    usize a_;
    usize b_;
};

// The searcher of the empty text: a match at every character boundary, with a rejected
// character between two matches. Once `Done`, it stays done.
struct EmptyNeedle {
    usize position;    // forward cursor
    usize end;         // backward cursor
    bool is_match_fw;  // whether the next forward step is a match
    bool is_match_bw;
    bool is_finished;
};

// The Two-Way searcher (Crochemore and Perrin) of a non-empty needle. Linear time, constant
// space, no allocation.
struct TwoWaySearcher {
    // `memory` of the long-period case.
    static constexpr usize LONG_PERIOD = ~usize{0};

    usize crit_pos;       // critical position of the factorisation needle = u v (start of v)
    usize crit_pos_back;  // the same for backward searching
    usize period;         // exact in the short-period case, a lower bound in the long one
    u64 byteset;          // bit (b mod 64) for every byte b the filter covers
    usize position;       // forward cursor
    usize end;            // backward cursor
    usize memory;         // needle bytes known to match after a shift by the period
    usize memory_back;    // the same backwards (bytes from memory_back on)

    // The factorisation and filter of `needle` (not empty) over a haystack of `haystack_len` bytes.
    KELP_API static TwoWaySearcher new_(::std::span<const u8> needle, usize haystack_len);
    bool is_long_period() const { return memory == LONG_PERIOD; }
};

// Searches a text for a text. Forwards and backwards both report non-overlapping matches,
// the leftmost (rightmost) first; the two directions are not meant to be mixed.
class KELP_API StrSearcher {
public:
    StrSearcher(::kelp::str haystack, ::kelp::str needle);

    ::kelp::str haystack() const { return haystack_; }
    ::kelp::str needle() const { return needle_; }

    SearchStep next();
    Option<ByteRange> next_match();
    Option<ByteRange> next_reject();
    SearchStep next_back();
    Option<ByteRange> next_match_back();
    Option<ByteRange> next_reject_back();
    static constexpr bool double_ended = false;

    // Candidate positions for the forward match search: those holding the needle's two rarest
    // bytes at their offsets (offset1 <= offset2). Switched off when it stops skipping.
    struct Prefilter {
        usize offset1, offset2;
        u8 byte1, byte2;
        bool enabled;
        u32 calls;
        usize skipped;
    };

    bool is_empty_needle() const { return empty_; }
    // The state of the empty-needle searcher (when `is_empty_needle()`) or of the Two-Way one.
    const EmptyNeedle& empty_needle() const { return state_.empty; }
    const TwoWaySearcher& two_way() const { return state_.two_way; }

private:
    ::kelp::str haystack_;
    ::kelp::str needle_;
    bool empty_;
    union State {
        EmptyNeedle empty;
        TwoWaySearcher two_way;
    } state_;
    Prefilter prefilter_;
};

// Searches a text for one character: a byte search for the last byte of its encoding, then a
// comparison of the whole encoding. Both directions may be mixed; they never overlap.
class KELP_API CharSearcher {
public:
    CharSearcher(::kelp::str haystack, char32_t needle)
        : haystack_(haystack), finger_(0), finger_back_(haystack.len()), needle_(needle), utf8_encoded_{},
          utf8_size_(static_cast<u8>(char_::encode_utf8_raw(needle, utf8_encoded_))) {}

    ::kelp::str haystack() const { return haystack_; }
    char32_t needle() const { return needle_; }
    usize finger() const { return finger_; }
    usize finger_back() const { return finger_back_; }
    usize utf8_size() const { return utf8_size_; }
    ::std::span<const u8> utf8_encoded() const { return {utf8_encoded_, utf8_size_}; }

    // One character from the front: a match or a reject of exactly that character.
    SearchStep next() {
        if (finger_ >= finger_back_) return SearchStep::Done();
        const u8* base = haystack_.as_ptr();
        const u8* p = base + finger_;
        usize at = finger_;
        char32_t c = validations::next_code_point(p);
        finger_ = static_cast<usize>(p - base);
        return c == needle_ ? SearchStep::Match(at, finger_) : SearchStep::Reject(at, finger_);
    }
    SearchStep next_back() {
        if (finger_back_ <= finger_) return SearchStep::Done();
        const u8* base = haystack_.as_ptr();
        const u8* p = base + finger_back_;
        usize to = finger_back_;
        char32_t c = validations::next_code_point_reverse(p);
        finger_back_ = static_cast<usize>(p - base);
        return c == needle_ ? SearchStep::Match(finger_back_, to) : SearchStep::Reject(finger_back_, to);
    }
    Option<ByteRange> next_match();
    Option<ByteRange> next_match_back();
    Option<ByteRange> next_reject() { return first_reject(&CharSearcher::next); }
    Option<ByteRange> next_reject_back() { return first_reject(&CharSearcher::next_back); }
    static constexpr bool double_ended = true;

private:
    Option<ByteRange> first_reject(SearchStep (CharSearcher::*step)()) {
        for (;;) {
            SearchStep s = (this->*step)();
            if (s.is_reject()) return s.range();
            if (s.is_done()) return None;
        }
    }

    ::kelp::str haystack_;
    usize finger_;       // the unsearched window is finger_..finger_back_
    usize finger_back_;
    char32_t needle_;
    u8 utf8_encoded_[4];
    u8 utf8_size_;
};

// Searches a text for characters accepted by `char_eq` (a set or a predicate), decoding the
// text one character at a time. Both directions may be mixed.
template <class F>
class MultiCharEqSearcher {
public:
    MultiCharEqSearcher(::kelp::str haystack, F char_eq)
        : char_eq_(static_cast<F&&>(char_eq)), haystack_(haystack), char_indices_(haystack) {}

    ::kelp::str haystack() const { return haystack_; }
    const F& char_eq() const { return char_eq_; }
    const iter::CharIndices& char_indices() const { return char_indices_; }

    SearchStep next() {
        Option<iter::CharIndices::Item> c = char_indices_.next();
        if (c.is_none()) return SearchStep::Done();
        usize at = c->first, to = char_indices_.offset();
        return char_eq_(c->second) ? SearchStep::Match(at, to) : SearchStep::Reject(at, to);
    }
    SearchStep next_back() {
        usize to = char_indices_.offset() + char_indices_.as_str().len();
        Option<iter::CharIndices::Item> c = char_indices_.next_back();
        if (c.is_none()) return SearchStep::Done();
        usize at = c->first;
        return char_eq_(c->second) ? SearchStep::Match(at, to) : SearchStep::Reject(at, to);
    }
    Option<ByteRange> next_match() { return first_of(true, &MultiCharEqSearcher::next); }
    Option<ByteRange> next_reject() { return first_of(false, &MultiCharEqSearcher::next); }
    Option<ByteRange> next_match_back() { return first_of(true, &MultiCharEqSearcher::next_back); }
    Option<ByteRange> next_reject_back() { return first_of(false, &MultiCharEqSearcher::next_back); }
    static constexpr bool double_ended = true;

private:
    Option<ByteRange> first_of(bool want_match, SearchStep (MultiCharEqSearcher::*step)()) {
        for (;;) {
            SearchStep s = (this->*step)();
            if (s.is_done()) return None;
            if (s.is_match() == want_match) return s.range();
        }
    }

    F char_eq_;
    ::kelp::str haystack_;
    iter::CharIndices char_indices_;
};

namespace detail {
// Membership in a set of characters given as a span.
struct CharSet {
    ::std::span<const char32_t> chars;
    bool operator()(char32_t c) const {
        for (char32_t x : chars)
            if (x == c) return true;
        return false;
    }
};
}  // namespace detail

// Searches a text for any character of a set.
class CharSliceSearcher : public MultiCharEqSearcher<detail::CharSet> {
public:
    CharSliceSearcher(::kelp::str haystack, ::std::span<const char32_t> chars)
        : MultiCharEqSearcher<detail::CharSet>(haystack, detail::CharSet{chars}) {}
};

// Searches a text for characters that satisfy a predicate.
template <class F>
class CharPredicateSearcher : public MultiCharEqSearcher<F> {
public:
    CharPredicateSearcher(::kelp::str haystack, F pred) : MultiCharEqSearcher<F>(haystack, static_cast<F&&>(pred)) {}
};

// The searcher of each pattern kind. Overload resolution picks it, so no pattern is dispatched
// at run time.
inline StrSearcher into_searcher(::kelp::str haystack, ::kelp::str needle) { return StrSearcher(haystack, needle); }
inline CharSearcher into_searcher(::kelp::str haystack, char32_t needle) { return CharSearcher(haystack, needle); }
inline CharSliceSearcher into_searcher(::kelp::str haystack, ::std::span<const char32_t> chars) {
    return CharSliceSearcher(haystack, chars);
}
template <class F>
    requires(::kelp::core::meta::invocable_r<::std::decay_t<F>&, bool, char32_t> &&
             !::kelp::core::meta::convertible<const F&, ::kelp::str> &&
             !::kelp::core::meta::convertible<const F&, ::std::span<const char32_t>>)
CharPredicateSearcher<::std::decay_t<F>> into_searcher(::kelp::str haystack, F&& pred) {
    return CharPredicateSearcher<::std::decay_t<F>>(haystack, static_cast<F&&>(pred));
}

// A character pattern in the form `into_searcher` takes: a `char` is the character of the same
// number (Latin-1), a set becomes a span, a predicate is copied.
template <CharPattern P>
auto into_pattern(const P& p) {
    if constexpr (::std::is_same_v<P, char>)
        return static_cast<char32_t>(static_cast<u8>(p));
    else if constexpr (::std::is_same_v<P, char32_t>)
        return p;
    else if constexpr (::kelp::core::meta::convertible<const P&, ::std::span<const char32_t>>)
        return ::std::span<const char32_t>(p);
    else
        return ::std::decay_t<P>(p);
}

template <CharPattern P>
struct SearcherOf<P> {
    using type = decltype(into_searcher(::kelp::str(), into_pattern(::std::declval<const P&>())));
};

}  // namespace kelp::core::str::pattern

namespace kelp::core::fmt {
// The searchers as structures of their fields; a text searcher shows its state as
// Empty(EmptyNeedle { .. }) or TwoWay(TwoWaySearcher { .. }). A predicate is not shown.
template <>
struct Debug<str::pattern::EmptyNeedle> {
    KELP_API static Result fmt(const str::pattern::EmptyNeedle& e, Formatter& f);
};
template <>
struct Debug<str::pattern::TwoWaySearcher> {
    KELP_API static Result fmt(const str::pattern::TwoWaySearcher& s, Formatter& f);
};
template <>
struct Debug<str::pattern::StrSearcher> {
    KELP_API static Result fmt(const str::pattern::StrSearcher& s, Formatter& f);
};
template <>
struct Debug<str::pattern::CharSearcher> {
    KELP_API static Result fmt(const str::pattern::CharSearcher& s, Formatter& f);
};
// The set as a list of characters.
template <>
struct Debug<str::pattern::detail::CharSet> {
    KELP_API static Result fmt(const str::pattern::detail::CharSet& s, Formatter& f);
};
template <class F>
struct Debug<str::pattern::MultiCharEqSearcher<F>> {
    static Result fmt(const str::pattern::MultiCharEqSearcher<F>& s, Formatter& f) {
        return DebugStruct(f, "MultiCharEqSearcher")
            .field("char_eq", s.char_eq())
            .field("haystack", s.haystack())
            .field("char_indices", s.char_indices())
            .finish();
    }
};
template <>
struct Debug<str::pattern::CharSliceSearcher> {
    KELP_API static Result fmt(const str::pattern::CharSliceSearcher& s, Formatter& f);
};
template <class F>
struct Debug<str::pattern::CharPredicateSearcher<F>> {
    static Result fmt(const str::pattern::CharPredicateSearcher<F>& s, Formatter& f) {
        return DebugStruct(f, "CharPredicateSearcher")
            .field("haystack", s.haystack())
            .field("char_indices", s.char_indices())
            .finish_non_exhaustive();
    }
};
}  // namespace kelp::core::fmt
