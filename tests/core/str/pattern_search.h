// Reference searches and the sweep driver shared by the quick and the long searcher tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/support.h"

namespace kelp_test {

using Ranges = ::std::vector<::std::pair<kelp::usize, kelp::usize>>;

// Non-overlapping matches taken greedily from the front (the back); the empty needle matches at
// every character boundary.
inline Ranges naive_forward(const ::std::string& hay, const ::std::string& needle) {
    Ranges out;
    kelp::str h = kelp::str::from_utf8_unchecked(hay.data(), hay.size());
    for (kelp::usize i = 0; i + needle.size() <= hay.size();) {
        if (h.is_char_boundary(i) && hay.compare(i, needle.size(), needle) == 0) {
            out.emplace_back(i, i + needle.size());
            i += needle.empty() ? 1 : needle.size();
        } else {
            ++i;
        }
    }
    return out;
}
inline Ranges naive_backward(const ::std::string& hay, const ::std::string& needle) {
    Ranges out;
    kelp::str h = kelp::str::from_utf8_unchecked(hay.data(), hay.size());
    for (kelp::usize j = hay.size() + 1; j-- > needle.size();) {
        kelp::usize i = j - needle.size();
        if (h.is_char_boundary(i) && h.is_char_boundary(j) && hay.compare(i, needle.size(), needle) == 0) {
            out.emplace_back(i, j);
            if (!needle.empty()) j = i + 1;
        }
    }
    return out;
}

// Every text of 0..=max_len pieces drawn from the alphabet.
inline ::std::vector<::std::string> all_texts(const ::std::vector<::std::string>& alphabet, int max_len) {
    ::std::vector<::std::string> out{""};
    for (kelp::usize from = 0, len = 0; len < static_cast<kelp::usize>(max_len); ++len) {
        kelp::usize to = out.size();
        for (kelp::usize i = from; i < to; ++i)
            for (const auto& a : alphabet) out.push_back(out[i] + a);
        from = to;
    }
    return out;
}

namespace detail {

using kelp::usize;
using kelp::core::str::pattern::SearchStep;
using kelp::core::str::pattern::StrSearcher;

inline ::std::string show(const Ranges& r) {
    ::std::string out;
    for (auto [a, b] : r) out += "(" + ::std::to_string(a) + "," + ::std::to_string(b) + ")";
    return out;
}

}  // namespace detail

// Checks the text searcher of `needle` over `hay` in every mode against the naive scans: the
// matches of `next_match` and `next_match_back`, and the steps of `next` and `next_back`
// (contiguous, on character boundaries, with the same matches). Returns an empty text or a
// description of the first difference.
inline ::std::string check_str_searcher(const ::std::string& hay, const ::std::string& needle) {
    using namespace detail;
    kelp::str h = kelp::str::from_utf8_unchecked(hay.data(), hay.size());
    kelp::str n = kelp::str::from_utf8_unchecked(needle.data(), needle.size());
    const ::std::string what = "'" + needle + "' in '" + hay + "': ";

    Ranges fw = naive_forward(hay, needle), bw = naive_backward(hay, needle);
    Ranges got;
    StrSearcher s(h, n);
    while (auto m = s.next_match()) got.push_back(*m);
    if (s.next_match().is_some()) return what + "a match after the end";
    if (got != fw) return what + "next_match " + show(got) + ", expected " + show(fw);

    got.clear();
    StrSearcher sb(h, n);
    while (auto m = sb.next_match_back()) got.push_back(*m);
    if (got != bw) return what + "next_match_back " + show(got) + ", expected " + show(bw);

    for (bool back : {false, true}) {
        StrSearcher st(h, n);
        got.clear();
        usize cursor = back ? hay.size() : 0;
        for (;;) {
            SearchStep step = back ? st.next_back() : st.next();
            if (step.is_done()) break;
            usize a = step.start(), b = step.end();
            if ((back ? b : a) != cursor) return what + "steps leave a gap at " + ::std::to_string(cursor);
            if (!h.is_char_boundary(a) || !h.is_char_boundary(b)) return what + "a step off a character boundary";
            if (step.is_match()) got.emplace_back(a, b);
            else if (a == b) return what + "an empty reject";
            cursor = back ? a : b;
        }
        if (cursor != (back ? 0 : hay.size())) return what + "steps stop early";
        if (!(back ? st.next_back() : st.next()).is_done()) return what + "a step after Done";
        if (got != (back ? bw : fw)) return what + (back ? "next_back " : "next ") + show(got);
    }
    return "";
}

}  // namespace kelp_test
