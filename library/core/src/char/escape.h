// The escape iterators of a character: `EscapeUnicode` (\u{...}), `EscapeDefault` (C-like escapes,
// all non-ASCII as \u{...}) and `EscapeDebug` (what debug output shows).
#pragma once

#include <utility>

#include "core/src/iter/iter.h"
#include "core/src/option/option.h"
#include "core/src/primitive.h"

namespace kelp::core::char_ {

// The characters of `\u{NNNN}`: the code point in lower-case hexadecimal without leading zeros.
class KELP_API EscapeUnicode : public core::iter::RangeFor<EscapeUnicode> {
public:
    // The numbers are the count of characters each state has still to write besides the digits.
    enum class State : u8 { Done = 0, RightBrace = 1, Value = 2, LeftBrace = 3, Type = 4, Backslash = 5 };

    explicit EscapeUnicode(char_t c)
        : c_(c), state_(State::Backslash),
          hex_digit_idx_(static_cast<u8>((31 - __builtin_clz(static_cast<u32>(c) | 1)) / 4)) {}

    Option<char_t> next();
    // Exact number of characters left.
    usize len() const { return static_cast<usize>(state_) + hex_digit_idx_; }
    ::std::pair<usize, Option<usize>> size_hint() const { return {len(), Some(len())}; }
    // Consumes the rest; how many characters there were.
    usize count() {
        usize n = len();
        state_ = State::Done;
        hex_digit_idx_ = 0;
        return n;
    }
    // The last character ('}'), consuming the rest; None when nothing is left.
    Option<char_t> last();
    // Skips n characters and returns the next one.
    Option<char_t> nth(usize n);

    char_t c() const { return c_; }
    State state() const { return state_; }
    usize hex_digit_idx() const { return hex_digit_idx_; }

private:
    char_t c_;
    State state_;
    u8 hex_digit_idx_;
};

// A character written as itself, as a backslash escape, or as a Unicode escape.
class KELP_API EscapeDefault : public core::iter::RangeFor<EscapeDefault> {
public:
    enum class State : u8 { Done = 0, Char = 1, Backslash = 2, Unicode = 3 };

    static EscapeDefault done() { return EscapeDefault(State::Done, U'\0'); }
    static EscapeDefault printable(char_t c) { return EscapeDefault(State::Char, c); }
    static EscapeDefault backslash(char_t c) { return EscapeDefault(State::Backslash, c); }
    static EscapeDefault unicode(char_t c) { return EscapeDefault(State::Unicode, c); }

    Option<char_t> next();
    // Exact number of characters left.
    usize len() const { return state_ == State::Unicode ? unicode_.len() : static_cast<usize>(state_); }
    ::std::pair<usize, Option<usize>> size_hint() const { return {len(), Some(len())}; }
    usize count() {
        usize n = len();
        *this = done();
        return n;
    }
    Option<char_t> last();
    Option<char_t> nth(usize n);

    State state() const { return state_; }
    // The character of the Char and Backslash states.
    char_t c() const { return c_; }
    // The inner escape of the Unicode state.
    const EscapeUnicode& unicode_escape() const { return unicode_; }

private:
    EscapeDefault(State s, char_t c) : state_(s), c_(c), unicode_(c) {}

    State state_;
    char_t c_;
    EscapeUnicode unicode_;
};

// What debug output shows for a character: an `EscapeDefault` chosen by `escape_debug`.
class KELP_API EscapeDebug : public core::iter::RangeFor<EscapeDebug> {
public:
    explicit EscapeDebug(EscapeDefault inner) : inner_(inner) {}
    Option<char_t> next() { return inner_.next(); }
    usize len() const { return inner_.len(); }
    ::std::pair<usize, Option<usize>> size_hint() const { return inner_.size_hint(); }
    usize count() { return inner_.count(); }
    Option<char_t> last() { return inner_.last(); }
    Option<char_t> nth(usize n) { return inner_.nth(n); }
    const EscapeDefault& inner() const { return inner_; }

private:
    EscapeDefault inner_;
};

// `\u{...}` of the code point.
inline EscapeUnicode escape_unicode(char_t c) { return EscapeUnicode(c); }
// \t \r \n \\ \' \" for those characters, U+0020 to U+007E as themselves, all else as \u{...}.
KELP_API EscapeDefault escape_default(char_t c);
// \t \r \n \\ \' \" for those characters, \u{...} for grapheme extenders and non-printable
// characters, all else as itself.
KELP_API EscapeDebug escape_debug(char_t c);
// As `escape_debug`, with the grapheme-extender test only when `escape_grapheme_extended` (the
// escaped form of a text applies it to its first character alone).
KELP_API EscapeDebug escape_debug_ext(char_t c, bool escape_grapheme_extended);

}  // namespace kelp::core::char_
