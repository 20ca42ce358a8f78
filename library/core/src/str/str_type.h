// The borrowed text type `kelp::str`: a pointer and a byte length over valid UTF-8.
#pragma once

#include <compare>
#include <span>
#include <string_view>

#include "core/src/primitive.h"

namespace kelp {

namespace core::str::detail {
// Not constexpr: reaching it during constant evaluation makes an ill-formed literal a compile error
// that names this function.
inline void string_literal_is_not_valid_utf8() {}

// Compile-time check of string literals; run-time text goes through `core::str::converts::from_utf8`.
constexpr bool literal_is_utf8(const char* s, usize n) {
    usize i = 0;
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
namespace core::str {
// Panics with the message that says why text[begin..end] is not a valid slice: an index out of
// bounds, begin > end, or an index inside a character. Never returns.
[[noreturn]] KELP_API void slice_error_fail(::kelp::str text, usize begin, usize end, core::panic::Location loc);
namespace iter {
class Chars;
class CharIndices;
class EncodeUtf16;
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

    // Character iteration (forwards and backwards), characters with their byte offsets, the
    // character count and the UTF-16 units of the text. Defined in "core/src/str/iter.h".
    core::str::iter::Chars chars() const;
    core::str::iter::CharIndices char_indices() const;
    core::str::iter::EncodeUtf16 encode_utf16() const;
    usize char_count() const;

    friend constexpr bool operator==(str a, str b) { return a.view() == b.view(); }
    friend constexpr ::std::strong_ordering operator<=>(str a, str b) {
        // Unsigned byte order, which is also code point order for UTF-8.
        usize n = a.len_ < b.len_ ? a.len_ : b.len_;
        for (usize i = 0; i < n; ++i) {
            if (a.byte(i) != b.byte(i)) return a.byte(i) <=> b.byte(i);
        }
        return a.len_ <=> b.len_;
    }

private:
    const char* ptr_ = nullptr;
    usize len_ = 0;
};

}  // namespace kelp
