// Operations on text that produce new, owned strings: lower- and upper-casing, replacing
// matches of a pattern, repetition, and copying into an existing string.
#pragma once

#include "alloc/src/slice/owned.h"
#include "alloc/src/string/string.h"
#include "core/src/str/search.h"
#include "core/src/str/str_type.h"

namespace kelp::alloc::str {

namespace detail {
// The text with the first `count` matches of the searcher replaced by `to`.
template <class S>
String replace_matches(S searcher, ::kelp::str to, usize count) {
    ::kelp::str text = searcher.haystack();
    String out = String::with_capacity(text.len());
    usize last_end = 0;
    for (; count != 0; --count) {
        Option<core::str::pattern::ByteRange> m = searcher.next_match();
        if (m.is_none()) break;
        out.push_str(core::str::iter::detail::sub(text, last_end, m->first));
        out.push_str(to);
        last_end = m->second;
    }
    out.push_str(core::str::iter::detail::sub(text, last_end, text.len()));
    return out;
}
}  // namespace detail

// A new string with every match of the pattern (a text or a character pattern, as for
// `str::find`) replaced by `to`; matches do not overlap and are taken from the front.
KELP_API String replace(::kelp::str s, ::kelp::str from, ::kelp::str to);
template <core::str::pattern::CharPattern P>
String replace(::kelp::str s, const P& from, ::kelp::str to) {
    return detail::replace_matches(core::str::pattern::detail::searcher(s, from), to, ~usize{0});
}
// As `replace`, for the first `count` matches only.
KELP_API String replacen(::kelp::str s, ::kelp::str from, ::kelp::str to, usize count);
template <core::str::pattern::CharPattern P>
String replacen(::kelp::str s, const P& from, ::kelp::str to, usize count) {
    return detail::replace_matches(core::str::pattern::detail::searcher(s, from), to, count);
}

// The text `n` times over, with capacity equal to its length; panics with "capacity overflow"
// before allocating when length × n overflows.
inline String repeat(::kelp::str s, usize n, Location loc = Location::caller()) {
    return String::from_utf8_unchecked(slice::repeat(s.as_bytes(), n, loc));
}
// Makes `target` a copy of the text, reusing its buffer (see `slice::clone_into`); the target
// is an empty string while that runs, and the text may be a view of it.
inline void clone_into(::kelp::str s, String& target) {
    Vec<u8> bytes = ::std::move(target).into_bytes();
    slice::clone_into(s.as_bytes(), bytes);
    target = String::from_utf8_unchecked(::std::move(bytes));
}

// The text with every character lower-cased; a capital sigma at the end of a word becomes the
// final sigma U+03C2, elsewhere U+03C3.
KELP_API String to_lowercase(::kelp::str s);
// The text with every character upper-cased (U+00DF becomes "SS"); no contextual rules.
KELP_API String to_uppercase(::kelp::str s);

}  // namespace kelp::alloc::str

namespace kelp {
using alloc::str::to_lowercase;
using alloc::str::to_uppercase;
}
