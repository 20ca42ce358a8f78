// Operations on text that produce new, owned strings: lower- and upper-casing, replacing
// matches of a pattern.
#pragma once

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
