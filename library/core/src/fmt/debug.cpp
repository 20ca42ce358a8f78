/*
 * Produces the debug text of strings, characters, C strings and character iterators. Strings are
 * scanned one character at a time, but stretches that need no escape go to the sink as whole
 * slices, and only the others pass through `escape_debug`. Bytes that may not be UTF-8 are first
 * split into valid and broken chunks, and the valid ones take the same path. The iterators are
 * shown through the debug builders, each wrapper handing its inner value to that value's own
 * `Debug` form, while their `Display` forms write the remaining characters.
 */
#include "core/src/fmt/debug.h"

#include "core/src/fmt/num.h"
#include "core/src/str/lossy.h"
#include "core/src/str/validations.h"

namespace kelp::core::fmt {

namespace {
using char_::CaseMappingIter;
using char_::EscapeDefault;
using char_::EscapeUnicode;

// Whether a character's debug escape is the character itself, without building the escape for the
// common ASCII case.
bool shows_as_itself(char_t c) {
    // Both quote characters take the escape path, whichever of them encloses the text.
    if (c >= 0x20 && c < 0x7F) return c != U'\\' && c != U'\'' && c != U'"';
    if (c < 0x80) return false;
    // Beyond ASCII the escape itself decides: a state of Char means that it would yield just the
    // character.
    EscapeDefault e = char_::escape_debug(c).inner();
    return e.state() == EscapeDefault::State::Char;
}

// Takes the iterator by value, so the `Display` forms advance a copy and the caller's iterator
// keeps its position.
template <class It>
Result write_chars(It it, Formatter& f) {
    while (true) {
        Option<char_t> c = it.next();
        if (c.is_none()) return Ok();
        KELP_TRY(f.write_char(*c));
    }
}

}  // namespace

namespace detail {

// Writes no enclosing quotes; the callers add them. For "ab", a newline and "cd" the sink gets the
// slice "ab", the escape of the newline character by character, and the slice "cd".
Result write_debug_escaped(::kelp::str s, Formatter& f) {
    const u8* begin = s.as_ptr();
    const u8* end = begin + s.len();
    const u8* run = begin;  // start of the text not yet written
    const u8* p = begin;
    while (p < end) {
        const u8* at = p;
        // Moves `p` past the character, which is why its start was saved in `at`. Slices are cut
        // only at such positions, so they hold whole characters.
        char_t c = core::str::validations::next_code_point(p);
        if (shows_as_itself(c)) continue;
        // Nothing is pending between two escapes in a row, and the test avoids an empty write.
        if (at > run) KELP_TRY(f.write_str(::kelp::str::from_utf8_unchecked(run, static_cast<usize>(at - run))));
        KELP_TRY(write_chars(char_::escape_debug(c), f));
        run = p;
    }
    if (end > run) KELP_TRY(f.write_str(::kelp::str::from_utf8_unchecked(run, static_cast<usize>(end - run))));
    return Ok();
}

// Each broken chunk becomes one U+FFFD, written directly and not escaped. The bytes 'a', 0xFF, 'b'
// show as a quoted text of three characters with U+FFFD in the middle.
Result debug_lossy(::std::span<const u8> bytes, Formatter& f) {
    KELP_TRY(f.write_char(U'"'));
    auto chunks = core::str::lossy::Utf8LossyChunksIter(bytes);
    while (auto chunk = chunks.next()) {
        KELP_TRY(write_debug_escaped(chunk->valid, f));
        if (!chunk->broken.empty()) KELP_TRY(f.write_char(U'\uFFFD'));
    }
    return f.write_char(U'"');
}

namespace {
constexpr ::kelp::str NULL_C_STR = "(null)";
::std::span<const u8> c_str_bytes(const char* s) { return {reinterpret_cast<const u8*>(s), __builtin_strlen(s)}; }
}  // namespace

Result display_c_str(const char* s, Formatter& f) {
    // Must come before the length is taken, because strlen reads through the pointer.
    if (s == nullptr) return f.pad(NULL_C_STR);
    return f.pad_lossy(c_str_bytes(s));
}

Result debug_c_str(const char* s, Formatter& f) {
    // Written without quotes, which tells a null pointer from a string that holds the text
    // "(null)".
    if (s == nullptr) return f.write_str(NULL_C_STR);
    return debug_lossy(c_str_bytes(s), f);
}

}  // namespace detail

Result Debug<::kelp::str>::fmt(::kelp::str s, Formatter& f) {
    KELP_TRY(f.write_char(U'"'));
    KELP_TRY(detail::write_debug_escaped(s, f));
    return f.write_char(U'"');
}

Result Debug<char32_t>::fmt(char32_t c, Formatter& f) {
    KELP_TRY(f.write_char(U'\''));
    KELP_TRY(write_chars(char_::escape_debug(c), f));
    return f.write_char(U'\'');
}

Result Debug<CaseMappingIter>::fmt(const CaseMappingIter& it, Formatter& f) {
    static constexpr ::kelp::str NAMES[] = {"Zero", "One", "Two", "Three"};
    const char_t* rest = it.remaining();
    // The number of characters left picks the name, so it must be 0 to 3. Two left give "Two('s',
    // 's')"; none gives plain "Zero", as a tuple without fields writes no parentheses.
    DebugTuple t(f, NAMES[it.len()]);
    for (usize i = 0; i < it.len(); ++i) t.field(rest[i]);
    return t.finish();
}

Result Display<CaseMappingIter>::fmt(const CaseMappingIter& it, Formatter& f) {
    const char_t* rest = it.remaining();
    for (usize i = 0; i < it.len(); ++i) KELP_TRY(f.write_char(rest[i]));
    return Ok();
}

Result Debug<char_::ToLowercase>::fmt(const char_::ToLowercase& it, Formatter& f) {
    // The temporary builder lives to the end of the whole expression, so `field` may return a
    // reference to it for `finish`.
    return DebugTuple(f, "ToLowercase").field(it.inner()).finish();
}

Result Debug<char_::ToUppercase>::fmt(const char_::ToUppercase& it, Formatter& f) {
    return DebugTuple(f, "ToUppercase").field(it.inner()).finish();
}

Result Debug<EscapeUnicode::State>::fmt(EscapeUnicode::State s, Formatter& f) {
    // Indexed by the numeric value of the state without a check: the order must follow the
    // enumerators, and a new state needs a name here.
    static constexpr ::kelp::str NAMES[] = {"Done", "RightBrace", "Value", "LeftBrace", "Type", "Backslash"};
    return f.write_str(NAMES[static_cast<u8>(s)]);
}

Result Debug<EscapeUnicode>::fmt(const EscapeUnicode& e, Formatter& f) {
    char_t c = e.c();
    EscapeUnicode::State state = e.state();
    usize idx = e.hex_digit_idx();
    return DebugStruct(f, "EscapeUnicode").field("c", c).field("state", state).field("hex_digit_idx", idx).finish();
}

Result Display<EscapeUnicode>::fmt(const EscapeUnicode& e, Formatter& f) { return write_chars(e, f); }

namespace {
// The state of an EscapeDefault as its debug form: Done, Char(c), Backslash(c), Unicode(...).
struct DefaultState {
    // Points at the whole escape because the state tells only the kind; the character or the
    // Unicode escape to show is read from the object. It is borrowed for the duration of one
    // `field` call.
    const EscapeDefault* e;
};
}  // namespace
// Must stand before `Debug<EscapeDefault>::fmt`, whose `field` call instantiates it.
template <>
struct Debug<DefaultState> {
    static Result fmt(DefaultState s, Formatter& f) {
        switch (s.e->state()) {
            case EscapeDefault::State::Done: return f.write_str("Done");
            case EscapeDefault::State::Char: {
                char_t c = s.e->c();
                return DebugTuple(f, "Char").field(c).finish();
            }
            case EscapeDefault::State::Backslash: {
                char_t c = s.e->c();
                return DebugTuple(f, "Backslash").field(c).finish();
            }
            case EscapeDefault::State::Unicode: break;
        }
        return DebugTuple(f, "Unicode").field(s.e->unicode_escape()).finish();
    }
};

// An escape that still has to yield a plain 'a' shows as "EscapeDefault { state: Char('a') }".
Result Debug<EscapeDefault>::fmt(const EscapeDefault& e, Formatter& f) {
    return DebugStruct(f, "EscapeDefault").field("state", DefaultState{&e}).finish();
}

Result Display<EscapeDefault>::fmt(const EscapeDefault& e, Formatter& f) { return write_chars(e, f); }

Result Debug<char_::EscapeDebug>::fmt(const char_::EscapeDebug& e, Formatter& f) {
    return DebugTuple(f, "EscapeDebug").field(e.inner()).finish();
}

}  // namespace kelp::core::fmt
