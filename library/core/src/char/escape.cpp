/*
 * Produces the escaped forms of a character one at a time, without building a string. The choosing
 * functions at the end pick a starting state, and each next() call emits one character and
 * advances that state until Done. A Unicode escape is delegated to the inner iterator, which keeps
 * its own state. Because the remaining length is computed from the state, every step must lower it
 * by exactly one.
 */
#include "core/src/char/escape.h"

#include "core/src/unicode/printable.h"
#include "core/src/unicode/unicode_data.h"

namespace kelp::core::char_ {

Option<char_t> EscapeUnicode::next() {
    switch (state_) {
        case State::Backslash:
            state_ = State::Type;
            return U'\\';
        case State::Type:
            state_ = State::LeftBrace;
            return U'u';
        case State::LeftBrace:
            state_ = State::Value;
            return U'{';
        case State::Value: {
            // Picks the hex digit at the current index, highest first. U+00E9 starts at index 1,
            // giving 'e' and then '9'.
            u32 digit = (static_cast<u32>(c_) >> (4 * hex_digit_idx_)) & 0xF;
            // While digits remain only the index drops; at index 0 the state moves on instead, so
            // len() still falls by one.
            if (hex_digit_idx_ == 0)
                state_ = State::RightBrace;
            else
                --hex_digit_idx_;
            return static_cast<char_t>(digit < 10 ? U'0' + digit : U'a' + (digit - 10));
        }
        case State::RightBrace:
            state_ = State::Done;
            return U'}';
        case State::Done:
            break;
    }
    return None;
}

Option<char_t> EscapeUnicode::last() {
    // Must be read before count(), which sets the state to Done.
    bool any = state_ != State::Done;
    count();
    return any ? Option<char_t>(U'}') : Option<char_t>(None);
}

Option<char_t> EscapeUnicode::nth(usize n) {
    for (; n > 0; --n) {
        if (next().is_none()) return None;
    }
    return next();
}

Option<char_t> EscapeDefault::next() {
    switch (state_) {
        case State::Backslash:
            state_ = State::Char;
            return U'\\';
        // Printable characters start here, while backslash escapes arrive after their backslash
        // with c_ already holding the letter to show, such as 'n' for U+000A.
        case State::Char:
            state_ = State::Done;
            return c_;
        case State::Unicode:
            return unicode_.next();
        case State::Done:
            break;
    }
    return None;
}

Option<char_t> EscapeDefault::last() {
    switch (state_) {
        case State::Unicode:
            return unicode_.last();
        case State::Done:
            return None;
        // Both Char and Backslash end with c_, which is copied out before the whole object is
        // overwritten.
        default: {
            char_t c = c_;
            *this = done();
            return c;
        }
    }
}

Option<char_t> EscapeDefault::nth(usize n) {
    if (state_ == State::Unicode) return unicode_.nth(n);
    for (; n > 0; --n) {
        if (next().is_none()) return None;
    }
    return next();
}

namespace {
// The backslash escapes shared by the default and debug forms; U+0000 when there is none.
char_t backslash_escape(char_t c) {
    switch (c) {
        case U'\t': return U't';
        case U'\r': return U'r';
        case U'\n': return U'n';
        case U'\\':
        case U'\'':
        case U'"': return c;
        default: return U'\0';
    }
}
}  // namespace

EscapeDefault escape_default(char_t c) {
    if (char_t e = backslash_escape(c)) return EscapeDefault::backslash(e);
    if (c >= 0x20 && c <= 0x7E) return EscapeDefault::printable(c);
    return EscapeDefault::unicode(c);
}

EscapeDebug escape_debug(char_t c) { return escape_debug_ext(c, true); }

EscapeDebug escape_debug_ext(char_t c, bool escape_grapheme_extended) {
    if (char_t e = backslash_escape(c)) return EscapeDebug(EscapeDefault::backslash(e));
    // No grapheme extender lies below U+0300, and ASCII graphic characters are printable.
    if (c >= 0x20 && c <= 0x7E) return EscapeDebug(EscapeDefault::printable(c));
    // Comes before the printable test so that an extender such as U+0301 is escaped whatever that
    // test says; with the flag off, is_printable alone decides.
    if (escape_grapheme_extended && c >= 0x300 && unicode::unicode_data::grapheme_extend::lookup(c))
        return EscapeDebug(EscapeDefault::unicode(c));
    if (unicode::printable::is_printable(c)) return EscapeDebug(EscapeDefault::printable(c));
    return EscapeDebug(EscapeDefault::unicode(c));
}

}  // namespace kelp::core::char_
