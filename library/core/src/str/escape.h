// The escaped forms of a whole text (`str::escape_debug`, `escape_default`, `escape_unicode`):
// lazy iterators over the characters of each character's escape in turn, whose display form
// writes those characters one `write_char` at a time.
#pragma once

#include "core/src/char/escape.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/debug.h"
#include "core/src/fmt/num.h"
#include "core/src/str/iter.h"

namespace kelp::core::str::iter {

namespace detail {
// The escape of every character in turn. `Escape(c, first)` escapes one character; `first` is
// true for the text's first character only.
template <class Esc, Esc (*Escape)(char32_t, bool)>
class FlatEscape : public core::iter::RangeFor<FlatEscape<Esc, Escape>> {
public:
    explicit FlatEscape(::kelp::str s) : chars_(s), current_(Escape(U'\0', false)) { current_.count(); }
    Option<char32_t> next() {
        while (true) {
            Option<char32_t> c = current_.next();
            if (c.is_some()) return c;
            Option<char32_t> src = chars_.next();
            if (src.is_none()) return None;
            current_ = Escape(*src, first_);
            first_ = false;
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
    const Chars& chars() const { return chars_; }
    const Esc& current() const { return current_; }

private:
    Chars chars_;
    Esc current_;
    bool first_ = true;
};

inline char_::EscapeDebug escape_debug_step(char32_t c, bool first) { return char_::escape_debug_ext(c, first); }
inline char_::EscapeDefault escape_default_step(char32_t c, bool) { return char_::escape_default(c); }
inline char_::EscapeUnicode escape_unicode_step(char32_t c, bool) { return char_::escape_unicode(c); }

// The three public iterators: one field, the flattened escapes.
template <class Esc, Esc (*Escape)(char32_t, bool)>
class EscapeIter {
public:
    using Inner = FlatEscape<Esc, Escape>;
    explicit EscapeIter(::kelp::str s) : inner(s) {}
    Option<char32_t> next() { return inner.next(); }
    ::std::pair<usize, Option<usize>> size_hint() const { return inner.size_hint(); }
    auto begin() { return inner.begin(); }
    auto end() { return inner.end(); }

    Inner inner;
};
}  // namespace detail

// The text as debug output shows it, without the quotes, except that only the first character
// gets the grapheme-extender test: a printable combining mark later on is written as itself.
class EscapeDebug : public detail::EscapeIter<char_::EscapeDebug, &detail::escape_debug_step> {
    using EscapeIter::EscapeIter;
};
// Every character through `char_::escape_default` (everything outside 0x20..0x7E as \u{...}).
class EscapeDefault : public detail::EscapeIter<char_::EscapeDefault, &detail::escape_default_step> {
    using EscapeIter::EscapeIter;
};
// Every character as \u{...}.
class EscapeUnicode : public detail::EscapeIter<char_::EscapeUnicode, &detail::escape_unicode_step> {
    using EscapeIter::EscapeIter;
};

}  // namespace kelp::core::str::iter

namespace kelp {
inline core::str::iter::EscapeDebug str::escape_debug() const { return core::str::iter::EscapeDebug(*this); }
inline core::str::iter::EscapeDefault str::escape_default() const { return core::str::iter::EscapeDefault(*this); }
inline core::str::iter::EscapeUnicode str::escape_unicode() const { return core::str::iter::EscapeUnicode(*this); }
}  // namespace kelp

namespace kelp::core::fmt {
// The escaped characters, each with `write_char`: no width, fill or precision applies.
template <class E>
    requires(::std::is_same_v<E, str::iter::EscapeDebug> || ::std::is_same_v<E, str::iter::EscapeDefault> ||
             ::std::is_same_v<E, str::iter::EscapeUnicode>)
struct Display<E> {
    static Result fmt(const E& e, Formatter& f) { return e.inner.write_to(f); }
};
// EscapeDebug { inner: FlatMap { iter: Chars([..]), frontiter: <the current escape> } }.
template <class E>
    requires(::std::is_same_v<E, str::iter::EscapeDebug> || ::std::is_same_v<E, str::iter::EscapeDefault> ||
             ::std::is_same_v<E, str::iter::EscapeUnicode>)
struct Debug<E> {
    static Result fmt(const E& e, Formatter& f) {
        ::kelp::str name = ::std::is_same_v<E, str::iter::EscapeDebug>     ? ::kelp::str("EscapeDebug")
                           : ::std::is_same_v<E, str::iter::EscapeDefault> ? ::kelp::str("EscapeDefault")
                                                                           : ::kelp::str("EscapeUnicode");
        return DebugStruct(f, name).field("inner", e.inner).finish();
    }
};
template <class Esc, Esc (*Escape)(char32_t, bool)>
struct Debug<str::iter::detail::FlatEscape<Esc, Escape>> {
    static Result fmt(const str::iter::detail::FlatEscape<Esc, Escape>& e, Formatter& f) {
        return DebugStruct(f, "FlatMap").field("iter", e.chars()).field("frontiter", e.current()).finish();
    }
};
}  // namespace kelp::core::fmt
