// The borrowed text type `kelp::str`: a pointer and a byte length over valid UTF-8.
#pragma once

#include <compare>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/src/meta/meta.h"
#include "core/src/primitive.h"

namespace kelp {

namespace core::str::detail {
// Not constexpr: reaching it during constant evaluation makes an ill-formed literal a compile error
// that names this function.
inline void string_literal_is_not_valid_utf8() {}

// Compile-time check of string literals; run-time text goes through `core::str::converts::from_utf8`.
constexpr bool literal_is_utf8(const char* s, usize n) {
    usize i = 0;
    // The ASCII prefix (all of nearly every literal) first, four bytes a step: constant evaluation
    // pays per operation, and the library's headers alone hold hundreds of literals.
    while (i + 4 <= n && ((static_cast<u8>(s[i]) | static_cast<u8>(s[i + 1]) | static_cast<u8>(s[i + 2]) |
                           static_cast<u8>(s[i + 3])) & 0x80) == 0)
        i += 4;
    while (i < n && static_cast<u8>(s[i]) < 0x80) ++i;
    while (i < n) {
        u8 b = static_cast<u8>(s[i]);
        usize w = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3
                : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
        if (w == 0 || i + w > n) return false;
        u32 cp = w == 1 ? b : (b & (0x7F >> w));
        for (usize k = 1; k < w; ++k) {
            u8 c = static_cast<u8>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if ((w == 3 && cp < 0x800) || (w == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += w;
    }
    return true;
}
}  // namespace core::str::detail

class str;
namespace core::panic {
struct Location;
}
namespace core::option {
template <class T>
class Option;
}
namespace core::str::pattern {
class StrSearcher;
// A pattern other than text: a character (`char32_t`, or an ASCII `char`), a set of characters
// (anything that converts to a span of `char32_t`), or a predicate `bool(char32_t)`. Text
// patterns (literals, `str`, `String`) take the `str` overloads instead.
template <class P>
concept CharPattern =
    !::kelp::core::meta::convertible<const P&, ::kelp::str> &&
    (::std::is_same_v<P, char32_t> || ::std::is_same_v<P, char> ||
     ::kelp::core::meta::convertible<const P&, ::std::span<const char32_t>> || ::kelp::core::meta::invocable_r<P&, bool, char32_t>);
// The searcher type of a character pattern, specialised in "core/src/str/pattern.h"; empty for
// other types, so that overloads taking them drop out quietly.
template <class P>
struct SearcherOf {};
template <class P>
using searcher_t = typename SearcherOf<P>::type;
}  // namespace core::str::pattern
namespace core::str {
// Panics with the message that says why text[begin..end] is not a valid slice: an index out of
// bounds, begin > end, or an index inside a character. Never returns.
[[noreturn]] KELP_API void slice_error_fail(::kelp::str text, usize begin, usize end, core::panic::Location loc);
namespace traits {
// Panics with "attempted to index str up to maximum usize" (an inclusive end that cannot be
// made exclusive). Never returns.
[[noreturn]] KELP_API void str_index_overflow_fail(core::panic::Location loc);
}  // namespace traits
namespace iter {
class Chars;
class CharIndices;
class Bytes;
class EncodeUtf16;
class EscapeDebug;
class EscapeDefault;
class EscapeUnicode;
class Lines;
class LinesAny;
class SplitWhitespace;
class SplitAsciiWhitespace;
template <class S>
class Split;
template <class S>
class RSplit;
template <class S>
class SplitTerminator;
template <class S>
class RSplitTerminator;
template <class S>
class SplitN;
template <class S>
class RSplitN;
template <class S>
class Matches;
template <class S>
class RMatches;
template <class S>
class MatchIndices;
template <class S>
class RMatchIndices;
}  // namespace iter
}  // namespace core::str

// A borrowed view of valid UTF-8 bytes. Trivially copyable; the bytes must outlive the view.
// Built from string literals (checked at compile time) or by validation of bytes.
class str {
public:
    constexpr str() = default;
    // A string literal; ill-formed UTF-8 makes the construction fail to compile.
    template <usize N>
    consteval str(const char (&lit)[N]) : ptr_(nullptr), len_(N - 1) {
        if (!core::str::detail::literal_is_utf8(lit, N - 1)) core::str::detail::string_literal_is_not_valid_utf8();
        ptr_ = lit;
    }
    // The caller guarantees that [ptr, ptr+len) is valid UTF-8 that outlives the view.
    static str from_utf8_unchecked(const u8* ptr, usize len) {
        str s;
        s.ptr_ = reinterpret_cast<const char*>(ptr);
        s.len_ = len;
        return s;
    }
    static constexpr str from_utf8_unchecked(const char* ptr, usize len) {
        str s;
        s.ptr_ = ptr;
        s.len_ = len;
        return s;
    }
    // A NUL-terminated text known to be UTF-8 (compiler-recorded file names and the like).
    static constexpr str from_c_str(const char* s) {
        usize n = 0;
        while (s[n] != '\0') ++n;
        return from_utf8_unchecked(s, n);
    }

    constexpr usize len() const { return len_; }
    constexpr bool is_empty() const { return len_ == 0; }
    const u8* as_ptr() const { return reinterpret_cast<const u8*>(data()); }
    constexpr const char* data() const { return ptr_ ? ptr_ : ""; }
    // The start of the bytes without the test above: null for a default-constructed text, so only
    // for code that reads no byte of an empty text.
    const u8* as_ptr_or_null() const { return reinterpret_cast<const u8*>(ptr_); }
    ::std::span<const u8> as_bytes() const { return {as_ptr(), len_}; }
    constexpr ::std::string_view view() const { return {data(), len_}; }
    // Byte at `index`; the caller keeps index < len().
    constexpr u8 byte(usize index) const { return static_cast<u8>(ptr_[index]); }

    // Whether `index` starts a character or is the end (0 and len() always are; beyond len()
    // never is).
    constexpr bool is_char_boundary(usize index) const {
        if (index == 0) return true;
        if (index < len_) return static_cast<i8>(ptr_[index]) >= -64;
        return index == len_;
    }
    // The text of bytes [begin, end). Panics (through `core::str::slice_error_fail`) when an
    // index is beyond len(), begin > end, or an index is not a character boundary.
    template <class L = core::panic::Location>
    str slice(usize begin, usize end, L loc = L::caller()) const {
        if (KELP_LIKELY(begin <= end && is_char_boundary(begin) && is_char_boundary(end)))
            return from_utf8_unchecked(data() + begin, end - begin);
        core::str::slice_error_fail(*this, begin, end, loc);
    }
    // The text from byte `begin` to the end; panics as `slice` does.
    template <class L = core::panic::Location>
    str slice_from(usize begin, L loc = L::caller()) const {
        if (KELP_LIKELY(is_char_boundary(begin))) return from_utf8_unchecked(data() + begin, len_ - begin);
        core::str::slice_error_fail(*this, begin, len_, loc);
    }
    // The text of the first `end` bytes; panics as `slice` does.
    template <class L = core::panic::Location>
    str slice_to(usize end, L loc = L::caller()) const {
        if (KELP_LIKELY(is_char_boundary(end))) return from_utf8_unchecked(data(), end);
        core::str::slice_error_fail(*this, 0, end, loc);
    }
    // The text of bytes [begin, last] (and [0, last]); panics with "attempted to index str up to
    // maximum usize" when last is the largest index value, else as `slice` does.
    template <class L = core::panic::Location>
    str slice_inclusive(usize begin, usize last, L loc = L::caller()) const {
        if (last == ~usize{0}) [[unlikely]] core::str::traits::str_index_overflow_fail(loc);
        return slice(begin, last + 1, loc);
    }
    template <class L = core::panic::Location>
    str slice_to_inclusive(usize last, L loc = L::caller()) const {
        if (last == ~usize{0}) [[unlikely]] core::str::traits::str_index_overflow_fail(loc);
        return slice_to(last + 1, loc);
    }

    // Character iteration (forwards and backwards), characters with their byte offsets, the
    // character count and the UTF-16 units of the text. Defined in "core/src/str/iter.h".
    core::str::iter::Chars chars() const;
    core::str::iter::CharIndices char_indices() const;
    core::str::iter::Bytes bytes() const;
    core::str::iter::EncodeUtf16 encode_utf16() const;
    usize char_count() const;

    // The escaped forms, defined in "core/src/str/escape.h": as debug output shows the text
    // (without quotes; only the first character gets the grapheme-extender test), with every
    // non-ASCII or unprintable character as \u{..}, and with every character as \u{..}.
    core::str::iter::EscapeDebug escape_debug() const;
    core::str::iter::EscapeDefault escape_default() const;
    core::str::iter::EscapeUnicode escape_unicode() const;

    // The lines, without their "\n" or "\r\n" (a final line feed makes no empty last line), and
    // the pieces between runs of White_Space (ASCII whitespace) characters; in
    // "core/src/str/search.h".
    core::str::iter::Lines lines() const;
    core::str::iter::LinesAny lines_any() const;
    core::str::iter::SplitWhitespace split_whitespace() const;
    core::str::iter::SplitAsciiWhitespace split_ascii_whitespace() const;

    // Pattern operations, defined in "core/src/str/iter.h". Each takes a text (the `str`
    // overload) or a character pattern (see `core::str::pattern::CharPattern`). Text patterns
    // are searched with the Two-Way algorithm; matches never overlap, and the empty text matches
    // at every character boundary. Byte positions are returned.

    // Whether the pattern occurs in the text.
    bool contains(str pat) const;
    template <core::str::pattern::CharPattern P>
    bool contains(const P& pat) const;
    // Whether the text begins (ends) with the pattern.
    bool starts_with(str pat) const;
    template <core::str::pattern::CharPattern P>
    bool starts_with(const P& pat) const;
    bool ends_with(str pat) const;
    template <core::str::pattern::CharPattern P>
    bool ends_with(const P& pat) const;
    // The start of the first (last) match, or none.
    core::option::Option<usize> find(str pat) const;
    template <core::str::pattern::CharPattern P>
    core::option::Option<usize> find(const P& pat) const;
    core::option::Option<usize> rfind(str pat) const;
    template <core::str::pattern::CharPattern P>
    core::option::Option<usize> rfind(const P& pat) const;

    // The pieces between matches, from the front (back); a match at either end gives an empty
    // piece there, so "a,b," split on ',' yields "a", "b" and "".
    core::str::iter::Split<core::str::pattern::StrSearcher> split(str pat) const;
    template <core::str::pattern::CharPattern P>
    core::str::iter::Split<core::str::pattern::searcher_t<P>> split(const P& pat) const;
    core::str::iter::RSplit<core::str::pattern::StrSearcher> rsplit(str pat) const;
    template <core::str::pattern::CharPattern P>
    core::str::iter::RSplit<core::str::pattern::searcher_t<P>> rsplit(const P& pat) const;
    // As `split` (`rsplit`), without the empty piece after a final match.
    core::str::iter::SplitTerminator<core::str::pattern::StrSearcher> split_terminator(str pat) const;
    template <core::str::pattern::CharPattern P>
    core::str::iter::SplitTerminator<core::str::pattern::searcher_t<P>> split_terminator(const P& pat) const;
    core::str::iter::RSplitTerminator<core::str::pattern::StrSearcher> rsplit_terminator(str pat) const;
    template <core::str::pattern::CharPattern P>
    core::str::iter::RSplitTerminator<core::str::pattern::searcher_t<P>> rsplit_terminator(const P& pat) const;
    // At most n pieces from the front (back); the last one is the unsplit rest.
    core::str::iter::SplitN<core::str::pattern::StrSearcher> splitn(usize n, str pat) const;
    template <core::str::pattern::CharPattern P>
    core::str::iter::SplitN<core::str::pattern::searcher_t<P>> splitn(usize n, const P& pat) const;
    core::str::iter::RSplitN<core::str::pattern::StrSearcher> rsplitn(usize n, str pat) const;
    template <core::str::pattern::CharPattern P>
    core::str::iter::RSplitN<core::str::pattern::searcher_t<P>> rsplitn(usize n, const P& pat) const;
    // The text before and after the first (last) match; none without a match.
    core::option::Option<::std::pair<str, str>> split_once(str pat) const;
    template <core::str::pattern::CharPattern P>
    core::option::Option<::std::pair<str, str>> split_once(const P& pat) const;
    core::option::Option<::std::pair<str, str>> rsplit_once(str pat) const;
    template <core::str::pattern::CharPattern P>
    core::option::Option<::std::pair<str, str>> rsplit_once(const P& pat) const;

    // The matched texts (with their byte offsets), from the front (back).
    core::str::iter::Matches<core::str::pattern::StrSearcher> matches(str pat) const;
    template <core::str::pattern::CharPattern P>
    core::str::iter::Matches<core::str::pattern::searcher_t<P>> matches(const P& pat) const;
    core::str::iter::RMatches<core::str::pattern::StrSearcher> rmatches(str pat) const;
    template <core::str::pattern::CharPattern P>
    core::str::iter::RMatches<core::str::pattern::searcher_t<P>> rmatches(const P& pat) const;
    core::str::iter::MatchIndices<core::str::pattern::StrSearcher> match_indices(str pat) const;
    template <core::str::pattern::CharPattern P>
    core::str::iter::MatchIndices<core::str::pattern::searcher_t<P>> match_indices(const P& pat) const;
    core::str::iter::RMatchIndices<core::str::pattern::StrSearcher> rmatch_indices(str pat) const;
    template <core::str::pattern::CharPattern P>
    core::str::iter::RMatchIndices<core::str::pattern::searcher_t<P>> rmatch_indices(const P& pat) const;

    // The text without any number of leading and/or trailing matches.
    str trim_matches(str pat) const;
    template <core::str::pattern::CharPattern P>
    str trim_matches(const P& pat) const;
    str trim_start_matches(str pat) const;
    template <core::str::pattern::CharPattern P>
    str trim_start_matches(const P& pat) const;
    str trim_end_matches(str pat) const;
    template <core::str::pattern::CharPattern P>
    str trim_end_matches(const P& pat) const;
    // The text after one leading (before one trailing) match; none when it does not start (end)
    // with one.
    core::option::Option<str> strip_prefix(str pat) const;
    template <core::str::pattern::CharPattern P>
    core::option::Option<str> strip_prefix(const P& pat) const;
    core::option::Option<str> strip_suffix(str pat) const;
    template <core::str::pattern::CharPattern P>
    core::option::Option<str> strip_suffix(const P& pat) const;
    // The text without leading and/or trailing White_Space characters.
    str trim() const;
    str trim_start() const;
    str trim_end() const;

    friend constexpr bool operator==(str a, str b) { return a.view() == b.view(); }
    // Unsigned byte order (char_traits<char> compares as unsigned char), which for UTF-8 is code
    // point order; a proper prefix is less.
    friend constexpr ::std::strong_ordering operator<=>(str a, str b) { return a.view().compare(b.view()) <=> 0; }

private:
    const char* ptr_ = nullptr;
    usize len_ = 0;
};

}  // namespace kelp
