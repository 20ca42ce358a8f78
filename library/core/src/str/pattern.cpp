#include "core/src/str/pattern.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelp::core::str::pattern {

namespace {

// The maximal suffix of arr under the byte order (or its reverse when order_greater), one pass
// in constant space: (start, period). With `reversed` the array is read back to front and the
// start counts from its end; a non-zero known_period stops the pass once the period found
// equals it, beyond which nothing can change.
::std::pair<usize, usize> maximal_suffix(const u8* arr, usize n, bool order_greater, bool reversed = false,
                                         usize known_period = 0) {
    auto at = [&](usize i) { return arr[reversed ? n - 1 - i : i]; };
    usize left = 0, right = 1, offset = 0, period = 1;
    while (right + offset < n) {
        u8 a = at(right + offset);
        u8 b = at(left + offset);
        if (order_greater ? a > b : a < b) {
            right += offset + 1;
            offset = 0;
            period = right - left;
        } else if (a == b) {
            if (offset + 1 == period) {
                right += offset + 1;
                offset = 0;
            } else {
                ++offset;
            }
        } else {
            left = right;
            right += 1;
            offset = 0;
            period = 1;
        }
        if (period == known_period) break;
    }
    return {left, period};
}

usize reverse_maximal_suffix(const u8* arr, usize n, usize known_period, bool order_greater) {
    return maximal_suffix(arr, n, order_greater, true, known_period).first;
}

u64 byteset_of(const u8* p, usize n) {
    u64 set = 0;
    for (usize i = 0; i < n; ++i) set |= u64{1} << (p[i] & 63);
    return set;
}

inline bool in_byteset(u64 set, u8 b) { return ((set >> (b & 63)) & 1) != 0; }

// How common a byte is in typical text and binary data, higher meaning more common. The
// prefilter looks for the two rarest bytes of the needle; a wrong guess costs speed only.
constexpr ::std::array<u8, 256> BYTE_RANK = [] {
    ::std::array<u8, 256> r{};
    for (usize b = 0; b < 256; ++b) r[b] = b < 0x20 ? 40 : b < 0x80 ? 120 : b < 0xC0 ? 100 : 90;
    const char* by_frequency = " etaoinsrhldcumfpgwybvkxjqz";
    for (usize i = 0; by_frequency[i]; ++i) r[static_cast<u8>(by_frequency[i])] = static_cast<u8>(255 - 3 * i);
    const char* upper = "ETAOINSRHLDCUMFPGWYBVKXJQZ";
    for (usize i = 0; upper[i]; ++i) r[static_cast<u8>(upper[i])] = static_cast<u8>(170 - 2 * i);
    for (char c : {'.', ',', '\n', '0', '1', '2', '-', '/', '_', ':', '=', '"', '\''}) r[static_cast<u8>(c)] = 180;
    r[0x00] = 200;
    r[0xFF] = 130;
    r['\t'] = 150;
    return r;
}();

// The first position q in [from, last] at which the haystack holds the needle's two rare bytes
// at their offsets, or NONE. Sixteen positions per step with SSE2.
constexpr usize NONE = ~usize{0};
usize prefilter_find(const StrSearcher::Prefilter& pf, const u8* hay, usize hay_len, usize from, usize last) {
    usize q = from;
    const u8* p1 = hay + pf.offset1;
    const u8* p2 = hay + pf.offset2;
#if defined(__SSE2__)
    const __m128i v1 = _mm_set1_epi8(static_cast<char>(pf.byte1));
    const __m128i v2 = _mm_set1_epi8(static_cast<char>(pf.byte2));
    // Loads stay inside the haystack: the later offset plus the block must fit.
    usize simd_end = hay_len - pf.offset2;
    auto block = [&](usize at) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + at));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + at));
        return static_cast<u32>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, v1), _mm_cmpeq_epi8(b, v2))));
    };
    while (q + 32 <= simd_end) {
        u32 lo = block(q), hi = block(q + 16);
        if ((lo | hi) != 0) {
            usize hit = q + static_cast<usize>(__builtin_ctz(lo | (hi << 16)));
            return hit <= last ? hit : NONE;
        }
        q += 32;
    }
    if (q + 16 <= simd_end) {
        if (u32 m = block(q); m != 0) {
            usize hit = q + static_cast<usize>(__builtin_ctz(m));
            return hit <= last ? hit : NONE;
        }
        q += 16;
    }
#endif
    for (; q <= last; ++q)
        if (p1[q] == pf.byte1 && p2[q] == pf.byte2) return q;
    return NONE;
}

// One forward search. With REJECTS every shift is reported as a rejected stretch (for the
// stepping interface); without, the search runs to the next match. LONG selects the
// long-period variant, which keeps no memory.
template <bool LONG, bool REJECTS>
SearchStep two_way_next(TwoWaySearcher& s, const u8* hay, usize hay_len, const u8* needle, usize n,
                        StrSearcher::Prefilter* pf = nullptr) {
    for (;;) {
        usize old = s.position;
        if (n - 1 >= hay_len - s.position) {
            s.position = hay_len;
            if (REJECTS && old < hay_len) return SearchStep::Reject(old, hay_len);
            return SearchStep::Done();
        }
        // Positions without the rare bytes hold no match: jump to the next that has them, and
        // give up on the filter when it keeps landing where the search already is.
        if (!REJECTS && pf != nullptr && pf->enabled) {
            usize q = prefilter_find(*pf, hay, hay_len, s.position, hay_len - n);
            if (q == NONE) {
                s.position = hay_len;
                return SearchStep::Done();
            }
            pf->skipped += q - s.position;
            if (++pf->calls == 64) {
                pf->enabled = pf->skipped >= 64 * 16;
                pf->calls = 0;
                pf->skipped = 0;
            }
            if (q != s.position) {
                s.position = q;
                if (!LONG) s.memory = 0;
            }
        }
        const u8* window = hay + s.position;
        // The byte under the needle's last position cannot occur in it: skip the whole needle.
        if (!in_byteset(s.byteset, window[n - 1])) {
            s.position += n;
            if (!LONG) s.memory = 0;
            if (REJECTS) return SearchStep::Reject(old, s.position);
            continue;
        }
        // The right part v, left to right, skipping what the memory says already matches.
        usize i = LONG ? s.crit_pos : (s.crit_pos > s.memory ? s.crit_pos : s.memory);
        while (i < n && needle[i] == window[i]) ++i;
        if (i < n) {
            s.position += i - s.crit_pos + 1;
            if (!LONG) s.memory = 0;
            if (REJECTS) return SearchStep::Reject(old, s.position);
            continue;
        }
        // The left part u, right to left.
        usize lo = LONG ? 0 : s.memory;
        usize j = s.crit_pos;
        while (j > lo && needle[j - 1] == window[j - 1]) --j;
        if (j > lo) {
            s.position += s.period;
            if (!LONG) s.memory = n - s.period;
            if (REJECTS) return SearchStep::Reject(old, s.position);
            continue;
        }
        usize at = s.position;
        // Matches never overlap: continue after this one.
        s.position += n;
        if (!LONG) s.memory = 0;
        return SearchStep::Match(at, at + n);
    }
}

// The mirror image of `two_way_next`: the needle is tried ending at `end`, the left part of
// the backward factorisation first (right to left), then the rest (left to right); the memory
// counts needle bytes from `memory_back` to the end that are known to match.
template <bool LONG, bool REJECTS>
SearchStep two_way_next_back(TwoWaySearcher& s, const u8* hay, const u8* needle, usize n) {
    for (;;) {
        usize old = s.end;
        if (s.end < n) {
            s.end = 0;
            if (REJECTS && old > 0) return SearchStep::Reject(0, old);
            return SearchStep::Done();
        }
        const u8* window = hay + (s.end - n);
        if (!in_byteset(s.byteset, window[0])) {
            s.end -= n;
            if (!LONG) s.memory_back = n;
            if (REJECTS) return SearchStep::Reject(s.end, old);
            continue;
        }
        usize hi = LONG ? s.crit_pos_back : (s.crit_pos_back < s.memory_back ? s.crit_pos_back : s.memory_back);
        usize i = hi;
        while (i > 0 && needle[i - 1] == window[i - 1]) --i;
        if (i > 0) {
            s.end -= s.crit_pos_back - (i - 1);
            if (!LONG) s.memory_back = n;
            if (REJECTS) return SearchStep::Reject(s.end, old);
            continue;
        }
        usize top = LONG ? n : s.memory_back;
        usize j = s.crit_pos_back;
        while (j < top && needle[j] == window[j]) ++j;
        if (j < top) {
            s.end -= s.period;
            if (!LONG) s.memory_back = s.period;
            if (REJECTS) return SearchStep::Reject(s.end, old);
            continue;
        }
        usize to = s.end;
        s.end -= n;
        if (!LONG) s.memory_back = n;
        return SearchStep::Match(to - n, to);
    }
}

SearchStep empty_next(EmptyNeedle& e, ::kelp::str hay) {
    if (e.is_finished) return SearchStep::Done();
    bool is_match = e.is_match_fw;
    e.is_match_fw = !e.is_match_fw;
    usize at = e.position;
    if (is_match) return SearchStep::Match(at, at);
    if (at >= hay.len()) {
        e.is_finished = true;
        return SearchStep::Done();
    }
    e.position += validations::utf8_char_width(hay.byte(at));
    return SearchStep::Reject(at, e.position);
}

SearchStep empty_next_back(EmptyNeedle& e, ::kelp::str hay) {
    if (e.is_finished) return SearchStep::Done();
    bool is_match = e.is_match_bw;
    e.is_match_bw = !e.is_match_bw;
    usize to = e.end;
    if (is_match) return SearchStep::Match(to, to);
    if (to == 0) {
        e.is_finished = true;
        return SearchStep::Done();
    }
    usize at = to - 1;
    while (!hay.is_char_boundary(at)) --at;
    e.end = at;
    return SearchStep::Reject(at, to);
}

template <class Step>
Option<ByteRange> first_kind(Step&& step, SearchStep::Kind want) {
    for (;;) {
        SearchStep s = step();
        if (s.kind() == want) return s.range();
        if (s.is_done()) return None;
    }
}

}  // namespace

TwoWaySearcher TwoWaySearcher::new_(::std::span<const u8> needle_bytes, usize haystack_len) {
    const u8* needle = needle_bytes.data();
    usize n = needle_bytes.size();
    auto [i0, p0] = maximal_suffix(needle, n, false);
    auto [i1, p1] = maximal_suffix(needle, n, true);
    auto [crit_pos, period] = i0 > i1 ? ::std::pair{i0, p0} : ::std::pair{i1, p1};

    TwoWaySearcher s{};
    s.position = 0;
    s.end = haystack_len;
    // Short period: u is a suffix of the needle's first period, so a shift by the period keeps
    // n - period bytes known to match.
    if (crit_pos == 0 || ::std::memcmp(needle, needle + period, crit_pos) == 0) {
        usize back0 = reverse_maximal_suffix(needle, n, period, false);
        usize back1 = reverse_maximal_suffix(needle, n, period, true);
        s.crit_pos = crit_pos;
        s.crit_pos_back = n - (back0 > back1 ? back0 : back1);
        s.period = period;
        s.byteset = byteset_of(needle, period);
        s.memory = 0;
        s.memory_back = n;
    } else {
        s.crit_pos = crit_pos;
        s.crit_pos_back = crit_pos;
        s.period = (crit_pos > n - crit_pos ? crit_pos : n - crit_pos) + 1;
        s.byteset = byteset_of(needle, n);
        s.memory = LONG_PERIOD;
        s.memory_back = LONG_PERIOD;
    }
    return s;
}

StrSearcher::StrSearcher(::kelp::str haystack, ::kelp::str needle)
    : haystack_(haystack), needle_(needle), empty_(needle.is_empty()), prefilter_{} {
    if (empty_) {
        state_.empty = EmptyNeedle{0, haystack.len(), true, true, false};
        return;
    }
    state_.two_way = TwoWaySearcher::new_(needle.as_bytes(), haystack.len());
    // The rarest byte, then the rarest other byte value (any other position when all are equal).
    const u8* p = needle.as_ptr();
    usize n = needle.len();
    usize first = 0;
    for (usize i = 1; i < n; ++i)
        if (BYTE_RANK[p[i]] < BYTE_RANK[p[first]]) first = i;
    usize second = first == 0 ? n - 1 : 0;
    for (usize i = 0; i < n; ++i)
        if (p[i] != p[first] && (p[second] == p[first] || BYTE_RANK[p[i]] < BYTE_RANK[p[second]])) second = i;
    usize lo = first < second ? first : second, hi = first < second ? second : first;
    prefilter_ = Prefilter{lo, hi, p[lo], p[hi], true, 0, 0};
}

SearchStep StrSearcher::next() {
    if (empty_) return empty_next(state_.empty, haystack_);
    TwoWaySearcher& s = state_.two_way;
    bool is_long = s.is_long_period();
    const u8* hay = haystack_.as_ptr();
    SearchStep step = is_long ? two_way_next<true, true>(s, hay, haystack_.len(), needle_.as_ptr(), needle_.len())
                              : two_way_next<false, true>(s, hay, haystack_.len(), needle_.as_ptr(), needle_.len());
    if (!step.is_reject()) return step;
    // A shift may land inside a character; no match starts there, so the stretch extends to the
    // next boundary (and the memory, which holds only for the exact shift, is dropped).
    usize b = step.end();
    while (!haystack_.is_char_boundary(b)) ++b;
    if (b != s.position) {
        s.position = b;
        if (!is_long) s.memory = 0;
    }
    return SearchStep::Reject(step.start(), b);
}

Option<ByteRange> StrSearcher::next_match() {
    if (empty_) return first_kind([this] { return empty_next(state_.empty, haystack_); }, SearchStep::Kind::Match);
    TwoWaySearcher& s = state_.two_way;
    const u8* hay = haystack_.as_ptr();
    SearchStep step =
        s.is_long_period()
            ? two_way_next<true, false>(s, hay, haystack_.len(), needle_.as_ptr(), needle_.len(), &prefilter_)
            : two_way_next<false, false>(s, hay, haystack_.len(), needle_.as_ptr(), needle_.len(), &prefilter_);
    if (step.is_match()) return step.range();
    return None;
}

Option<ByteRange> StrSearcher::next_reject() {
    return first_kind([this] { return next(); }, SearchStep::Kind::Reject);
}

SearchStep StrSearcher::next_back() {
    if (empty_) return empty_next_back(state_.empty, haystack_);
    TwoWaySearcher& s = state_.two_way;
    bool is_long = s.is_long_period();
    const u8* hay = haystack_.as_ptr();
    SearchStep step = is_long ? two_way_next_back<true, true>(s, hay, needle_.as_ptr(), needle_.len())
                              : two_way_next_back<false, true>(s, hay, needle_.as_ptr(), needle_.len());
    if (!step.is_reject()) return step;
    usize a = step.start();
    while (!haystack_.is_char_boundary(a)) --a;
    if (a != s.end) {
        s.end = a;
        if (!is_long) s.memory_back = needle_.len();
    }
    return SearchStep::Reject(a, step.end());
}

Option<ByteRange> StrSearcher::next_match_back() {
    if (empty_)
        return first_kind([this] { return empty_next_back(state_.empty, haystack_); }, SearchStep::Kind::Match);
    TwoWaySearcher& s = state_.two_way;
    const u8* hay = haystack_.as_ptr();
    SearchStep step = s.is_long_period() ? two_way_next_back<true, false>(s, hay, needle_.as_ptr(), needle_.len())
                                         : two_way_next_back<false, false>(s, hay, needle_.as_ptr(), needle_.len());
    if (step.is_match()) return step.range();
    return None;
}

Option<ByteRange> StrSearcher::next_reject_back() {
    return first_kind([this] { return next_back(); }, SearchStep::Kind::Reject);
}

Option<ByteRange> CharSearcher::next_match() {
    const u8* bytes = haystack_.as_ptr();
    usize size = utf8_size_;
    u8 last = utf8_encoded_[size - 1];
    for (;;) {
        Option<usize> hit = slice::memchr::memchr(last, {bytes + finger_, finger_back_ - finger_});
        if (hit.is_none()) {
            finger_ = finger_back_;
            return None;
        }
        finger_ += *hit + 1;
        // The finger may now sit inside a character; only the byte search uses it until a match.
        if (finger_ >= size) {
            usize found = finger_ - size;
            if (size == 1 || ::std::memcmp(bytes + found, utf8_encoded_, size) == 0) return ByteRange{found, finger_};
        }
    }
}

Option<ByteRange> CharSearcher::next_match_back() {
    const u8* bytes = haystack_.as_ptr();
    usize size = utf8_size_;
    u8 last = utf8_encoded_[size - 1];
    for (;;) {
        Option<usize> hit = slice::memchr::memrchr(last, {bytes + finger_, finger_back_ - finger_});
        if (hit.is_none()) {
            finger_back_ = finger_;
            return None;
        }
        usize to = finger_ + *hit + 1;
        if (to - finger_ >= size) {
            usize found = to - size;
            if (size == 1 || ::std::memcmp(bytes + found, utf8_encoded_, size) == 0) {
                finger_back_ = found;
                return ByteRange{found, to};
            }
        }
        finger_back_ = to - 1;
    }
}

}  // namespace kelp::core::str::pattern

namespace kelp::core::fmt {

Result Debug<str::pattern::EmptyNeedle>::fmt(const str::pattern::EmptyNeedle& e, Formatter& f) {
    return DebugStruct(f, "EmptyNeedle")
        .field("position", e.position)
        .field("end", e.end)
        .field("is_match_fw", e.is_match_fw)
        .field("is_match_bw", e.is_match_bw)
        .field("is_finished", e.is_finished)
        .finish();
}

Result Debug<str::pattern::TwoWaySearcher>::fmt(const str::pattern::TwoWaySearcher& s, Formatter& f) {
    return DebugStruct(f, "TwoWaySearcher")
        .field("crit_pos", s.crit_pos)
        .field("crit_pos_back", s.crit_pos_back)
        .field("period", s.period)
        .field("byteset", s.byteset)
        .field("position", s.position)
        .field("end", s.end)
        .field("memory", s.memory)
        .field("memory_back", s.memory_back)
        .finish();
}

Result Debug<str::pattern::StrSearcher>::fmt(const str::pattern::StrSearcher& s, Formatter& f) {
    struct State {
        const str::pattern::StrSearcher& s;
    };
    struct ShowState {
        static Result fmt(const void* p, Formatter& f) {
            const auto& st = static_cast<const State*>(p)->s;
            if (st.is_empty_needle()) return DebugTuple(f, "Empty").field(st.empty_needle()).finish();
            return DebugTuple(f, "TwoWay").field(st.two_way()).finish();
        }
    };
    State state{s};
    return DebugStruct(f, "StrSearcher")
        .field("haystack", s.haystack())
        .field("needle", s.needle())
        .field_dyn("searcher", detail::DebugValue{&state, &ShowState::fmt})
        .finish();
}

Result Debug<str::pattern::CharSearcher>::fmt(const str::pattern::CharSearcher& s, Formatter& f) {
    u8 encoded[4] = {};
    for (usize i = 0; i < s.utf8_size(); ++i) encoded[i] = s.utf8_encoded()[i];
    return DebugStruct(f, "CharSearcher")
        .field("haystack", s.haystack())
        .field("finger", s.finger())
        .field("finger_back", s.finger_back())
        .field("needle", s.needle())
        .field("utf8_size", s.utf8_size())
        .field("utf8_encoded", encoded)
        .finish();
}

}  // namespace kelp::core::fmt

namespace kelp::core::fmt {

Result Debug<str::pattern::detail::CharSet>::fmt(const str::pattern::detail::CharSet& s, Formatter& f) { return DebugList(f).entries(s.chars).finish(); }

Result Debug<str::pattern::CharSliceSearcher>::fmt(const str::pattern::CharSliceSearcher& s, Formatter& f) {
    return DebugTuple(f, "CharSliceSearcher")
        .field(static_cast<const str::pattern::MultiCharEqSearcher<str::pattern::detail::CharSet>&>(s))
        .finish();
}

}  // namespace kelp::core::fmt
