// The escaped forms of a whole text: every character through `char_::escape_debug`,
// `escape_default` or `escape_unicode`, as iterators over the characters and as Display forms.
#pragma once

#include "core/src/char/escape.h"
#include "core/src/fmt/traits.h"
#include "core/src/str/iter.h"

namespace kelp::core::str {

namespace detail {
// The characters of each character's escape in turn.
template <class Esc, Esc (*Escape)(char32_t)>
class FlatEscape : public core::iter::RangeFor<FlatEscape<Esc, Escape>> {
public:
    explicit FlatEscape(::kelp::str s) : chars_(s), current_(Escape(U'\0')) { current_.count(); }
    Option<char32_t> next() {
        while (true) {
            Option<char32_t> c = current_.next();
            if (c.is_some()) return c;
            Option<char32_t> src = chars_.next();
            if (src.is_none()) return None;
            current_ = Escape(*src);
        }
    }
    // At least the rest of the current escape and one character per remaining source character;
    // at most ten per source character (\u{10ffff}). The source count is bounded by its bytes.
    ::std::pair<usize, Option<usize>> size_hint() const {
        usize bytes = chars_.as_str().len();
        return {current_.len() + (bytes + 3) / 4, Some(current_.len() + bytes * 10)};
    }
    // Writes the remaining characters, one `write_char` each.
    fmt::Result write_to(fmt::Formatter& f) const {
        FlatEscape copy = *this;
        while (true) {
            Option<char32_t> c = copy.next();
            if (c.is_none()) return Ok();
            KELP_TRY(f.write_char(*c));
        }
    }

private:
    iter::Chars chars_;
    Esc current_;
};
}  // namespace detail

using EscapeDebug = detail::FlatEscape<char_::EscapeDebug, &char_::escape_debug>;
using EscapeDefault = detail::FlatEscape<char_::EscapeDefault, &char_::escape_default>;
using EscapeUnicode = detail::FlatEscape<char_::EscapeUnicode, &char_::escape_unicode>;

// The text as debug output shows it, without the quotes.
inline EscapeDebug escape_debug(::kelp::str s) { return EscapeDebug(s); }
// Every character through `char_::escape_default` (all non-ASCII as \u{...}).
inline EscapeDefault escape_default(::kelp::str s) { return EscapeDefault(s); }
// Every character as \u{...}.
inline EscapeUnicode escape_unicode(::kelp::str s) { return EscapeUnicode(s); }

}  // namespace kelp::core::str

namespace kelp::core::fmt {
template <class Esc, Esc (*Escape)(char32_t)>
struct Display<core::str::detail::FlatEscape<Esc, Escape>> {
    static Result fmt(const core::str::detail::FlatEscape<Esc, Escape>& e, Formatter& f) { return e.write_to(f); }
};
}  // namespace kelp::core::fmt
