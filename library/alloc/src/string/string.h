// `String`: an owned, growable UTF-8 text, stored as a `Vec<u8>`.
#pragma once

#include <cstdint>
#include <cstring>
#include <tuple>

#include "alloc/src/borrow/borrow.h"
#include "alloc/src/boxed/boxed_str.h"
#include "alloc/src/vec/vec.h"
#include "core/src/char/encode.h"
#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/mem/mem.h"
#include "core/src/slice/index.h"
#include "core/src/str/error.h"
#include "core/src/str/iter.h"
#include "core/src/str/str_type.h"
#include "core/src/str/validations.h"

namespace kelp::alloc::string {

namespace detail {
[[noreturn]] KELP_API void truncate_not_boundary(Location loc);
// "assertion failed: self.is_char_boundary({what})"
[[noreturn]] KELP_API void not_char_boundary(::kelp::str what, Location loc);
// "cannot remove a char from the end of a string"
[[noreturn]] KELP_API void remove_at_end(Location loc);
}  // namespace detail

class Drain;
class String;
}  // namespace kelp::alloc::string

// Declared before `String`, whose conversions take a `Cow<str>`.
namespace kelp::alloc::borrow {
template <>
struct ToOwned<::kelp::str> {
    using Owned = string::String;
    static string::String to_owned(::kelp::str s);
    static ::kelp::str borrow(const string::String& s);
};
}  // namespace kelp::alloc::borrow

namespace kelp::alloc::string {

// The error of `String::from_utf8`: the rejected bytes, returned to the caller, and why they
// were rejected.
class FromUtf8Error {
public:
    FromUtf8Error(Vec<u8> bytes, Utf8Error error) : bytes_(::std::move(bytes)), error_(error) {}
    FromUtf8Error(FromUtf8Error&&) = default;
    FromUtf8Error& operator=(FromUtf8Error&&) = default;
    FromUtf8Error clone() const { return FromUtf8Error(bytes_.clone(), error_); }

    ::std::span<const u8> as_bytes() const { return bytes_.as_slice(); }
    Vec<u8> into_bytes() && { return ::std::move(bytes_); }
    Utf8Error utf8_error() const { return error_; }
    static constexpr ::kelp::str description() { return "invalid utf-8"; }

    friend bool operator==(const FromUtf8Error& a, const FromUtf8Error& b) {
        return a.error_ == b.error_ && a.bytes_ == b.bytes_;
    }

private:
    Vec<u8> bytes_;
    Utf8Error error_;
};

// The error of `String::from_utf16`: the units held an unpaired surrogate.
struct FromUtf16Error {
    static constexpr ::kelp::str description() { return "invalid utf-16"; }
    friend constexpr bool operator==(FromUtf16Error, FromUtf16Error) { return true; }
};

class String {
public:
    String() = default;
    static String new_() { return String(); }
    // Room for exactly `capacity` bytes.
    static String with_capacity(usize capacity) { return String(Vec<u8>::with_capacity(capacity)); }
    // A copy of the text, with capacity equal to its length.
    static String from(::kelp::str s) {
        String out = with_capacity(s.len());
        out.push_str(s);
        return out;
    }
    // The bytes as a String when they are valid UTF-8 (no copy), else a `FromUtf8Error` that
    // gives them back.
    KELP_API static Result<String, FromUtf8Error> from_utf8(Vec<u8> bytes);
    // The bytes as text with every invalid sequence replaced by U+FFFD: borrowed when they are
    // valid, else a new String allocated once at the input length (it grows only if the
    // replacements need more room).
    KELP_API static borrow::Cow<::kelp::str> from_utf8_lossy(::std::span<const u8> bytes);
    // The UTF-16 units decoded; `FromUtf16Error` when they hold an unpaired surrogate.
    KELP_API static Result<String, FromUtf16Error> from_utf16(::std::span<const u16> units);
    // The UTF-16 units decoded, every unpaired surrogate replaced by U+FFFD.
    KELP_API static String from_utf16_lossy(::std::span<const u16> units);
    // Adopts bytes the caller knows to be valid UTF-8.
    static String from_utf8_unchecked(Vec<u8> bytes) { return String(::std::move(bytes)); }

    // A moved-from String is empty. Dropping never panics, but the owners' rule is uniform.
    String(String&&) noexcept = default;
    String& operator=(String&&) noexcept(false) = default;
    String(const String&) = delete;
    String& operator=(const String&) = delete;
    // A copy with capacity equal to the length.
    String clone() const { return from(as_str()); }
    // Makes this string a copy of `source`, reusing its buffer: cut to the source's length (at
    // the byte level), the common part overwritten, the rest appended. Capacity is kept unless
    // the source is longer. Copying a string into itself changes nothing.
    KELP_API void clone_from(const String& source);

    // Takes over the box's block: capacity equals length.
    static String from(BoxStr text);
    // An owned value as it is (its capacity kept); a borrowed one copied at exactly its length.
    static String from(borrow::Cow<::kelp::str> text);
    // The text in a block of exactly its length: the buffer is shrunk first (an empty string
    // frees it).
    KELP_API BoxStr into_boxed_str() &&;
    // (pointer, length, capacity); the caller becomes responsible for the block.
    KELP_API ::std::tuple<u8*, usize, usize> into_raw_parts() &&;
    // Adopts a block from `into_raw_parts` (or of the same layout) holding valid UTF-8.
    static String from_raw_parts(u8* ptr, usize len, usize capacity) {
        return String(Vec<u8>::from_raw_parts(ptr, len, capacity));
    }

    usize len() const { return vec_.len(); }
    bool is_empty() const { return vec_.is_empty(); }
    usize capacity() const { return vec_.capacity(); }
    ::kelp::str as_str() const { return ::kelp::str::from_utf8_unchecked(vec_.as_ptr(), vec_.len()); }
    operator ::kelp::str() const { return as_str(); }
    ::std::span<const u8> as_bytes() const { return vec_.as_slice(); }
    const u8* as_ptr() const { return vec_.as_ptr(); }
    // The bytes; the caller keeps them valid UTF-8.
    Vec<u8>& as_mut_vec() { return vec_; }
    Vec<u8> into_bytes() && { return ::std::move(vec_); }
    ::std::string_view view() const { return as_str().view(); }

    // Appends the text, growing by the amortised policy.
    void push_str(::kelp::str s) {
        // Short text that fits is copied here with overlapping word moves (all loads before the
        // stores), instead of a call to memcpy; the source never overlaps the spare room.
        usize n = s.len();
        usize len = vec_.len();
        if (KELP_LIKELY(n <= 16 && vec_.capacity() - len >= n)) {
            u8* dst = vec_.as_mut_ptr() + len;
            const u8* src = s.as_ptr();
            if (n >= 8) {
                u64 a, b;
                __builtin_memcpy(&a, src, 8);
                __builtin_memcpy(&b, src + n - 8, 8);
                __builtin_memcpy(dst, &a, 8);
                __builtin_memcpy(dst + n - 8, &b, 8);
            } else if (n >= 4) {
                u32 a, b;
                __builtin_memcpy(&a, src, 4);
                __builtin_memcpy(&b, src + n - 4, 4);
                __builtin_memcpy(dst, &a, 4);
                __builtin_memcpy(dst + n - 4, &b, 4);
            } else if (n != 0) {
                u8 a = src[0], b = src[n / 2], c = src[n - 1];
                dst[0] = a;
                dst[n / 2] = b;
                dst[n - 1] = c;
            }
            vec_.set_len(len + n);
            return;
        }
        vec_.extend_from_slice(s.as_bytes());
    }
    // Appends the UTF-8 encoding of a scalar value.
    void push(char32_t c) {
        u8 buf[4];
        usize n = core::char_::encode_utf8_raw(c, buf);
        if (n == 1)
            vec_.push(buf[0]);
        else
            vec_.extend_from_slice({buf, n});
    }
    // Removes and returns the last character.
    Option<char32_t> pop() {
        if (vec_.is_empty()) return {};
        const u8* start = vec_.as_ptr();
        const u8* at = start + vec_.len();
        char32_t c = core::str::validations::next_code_point_reverse(at);
        vec_.truncate(static_cast<usize>(at - start));
        return Option<char32_t>(c);
    }
    bool is_char_boundary(usize index) const {
        if (index == 0 || index == len()) return true;
        if (index > len()) return false;
        return (vec_.as_ptr()[index] & 0xC0) != 0x80;
    }
    // Shortens to `new_len` bytes; panics with "assertion failed: self.is_char_boundary(new_len)"
    // when that is not a character boundary. No effect when new_len >= len.
    void truncate(usize new_len, Location loc = Location::caller()) {
        if (new_len <= len()) {
            if (!is_char_boundary(new_len)) detail::truncate_not_boundary(loc);
            vec_.truncate(new_len);
        }
    }
    void clear() { vec_.clear(); }

    // Inserts the character (or the text, which may be a view of this string) at byte `idx`,
    // moving what follows up. Panics with "assertion failed: self.is_char_boundary(idx)" when
    // idx is not a character boundary (or is beyond the length).
    void insert(usize idx, char32_t c, Location loc = Location::caller()) {
        if (!is_char_boundary(idx)) detail::not_char_boundary("idx", loc);
        u8 buf[4];
        insert_bytes(idx, {buf, core::char_::encode_utf8_raw(c, buf)});
    }
    void insert_str(usize idx, ::kelp::str s, Location loc = Location::caller()) {
        if (!is_char_boundary(idx)) detail::not_char_boundary("idx", loc);
        insert_bytes(idx, s.as_bytes());
    }
    // Removes and returns the character that starts at byte `idx`. Panics with "cannot remove a
    // char from the end of a string" when idx is the length, and as text slicing does when idx
    // is beyond it or inside a character.
    KELP_API char32_t remove(usize idx, Location loc = Location::caller());
    // Keeps the characters for which keep(c) is true, in order. If `keep` panics, the characters
    // not yet looked at stay, closed up behind the kept ones.
    template <class F>
    void retain(F&& keep) {
        struct Compact {
            Vec<u8>& v;
            u8* read;   // next byte to look at
            u8* write;  // where the next kept byte goes
            u8* end;
            ~Compact() {
                // On the normal path read == end; while unwinding, the rest is closed up.
                usize rest = static_cast<usize>(end - read);
                if (write != read && rest != 0) ::std::memmove(write, read, rest);
                v.set_len(static_cast<usize>(write - v.data()) + rest);
            }
        } c{vec_, vec_.data(), vec_.data(), vec_.data() + vec_.len()};
        while (c.read < c.end) {
            // ASCII, the common case, eight bytes at a time from one load, without decoding.
            // `read` moves per byte for the unwinding guard.
            if (c.end - c.read >= 8) {
                u64 word;
                ::std::memcpy(&word, c.read, 8);
                if ((word & 0x8080808080808080ull) == 0) {
#pragma GCC unroll 8
                    for (int k = 0; k < 8; ++k) {
                        u8 a = static_cast<u8>(word >> (8 * k));
                        if (keep(static_cast<char32_t>(a))) *c.write++ = a;
                        ++c.read;
                    }
                    continue;
                }
            }
            u8 b = *c.read;
            if (b < 0x80) {
                if (keep(static_cast<char32_t>(b))) *c.write++ = b;
                ++c.read;
                continue;
            }
            const u8* next = c.read;
            char32_t ch = core::str::validations::next_code_point(next);
            usize w = static_cast<usize>(next - c.read);
            if (keep(ch)) {
                if (c.write != c.read)
                    for (usize k = 0; k < w; ++k) c.write[k] = c.read[k];
                c.write += w;
            }
            c.read += w;
        }
    }
    // A draining view of bytes [start, end): yields their characters and removes them when it is
    // dropped. Panics with the slice range failures first, then with "assertion failed:
    // self.is_char_boundary(start)" or "(end)". The string must outlive the view and must not be
    // used while it lives.
    Drain drain(usize start, usize end, Location loc = Location::caller());
    KELP_API Drain drain(core::slice::index::Bound start, core::slice::index::Bound end,
                         Location loc = Location::caller());
    // Replaces bytes [start, end) with the text (which may be a view of this string); panics as
    // `drain`.
    void replace_range(usize start, usize end, ::kelp::str with, Location loc = Location::caller()) {
        // Checked here, so that the location is built only on the failing paths.
        if (start > end) core::slice::index::slice_index_order_fail(start, end, loc);
        if (end > len()) core::slice::index::slice_end_index_len_fail(end, len(), loc);
        if (!is_char_boundary(start)) detail::not_char_boundary("start", loc);
        if (!is_char_boundary(end)) detail::not_char_boundary("end", loc);
        replace_bytes(start, end, with.as_bytes());
    }
    // Moves bytes [at, len) into a new string (of exactly that capacity). Panics with "assertion
    // failed: self.is_char_boundary(at)".
    KELP_API String split_off(usize at, Location loc = Location::caller());

    void reserve(usize additional) { vec_.reserve(additional); }
    void reserve_exact(usize additional) { vec_.reserve_exact(additional); }
    Result<Unit, TryReserveError> try_reserve(usize additional) { return vec_.try_reserve(additional); }
    Result<Unit, TryReserveError> try_reserve_exact(usize additional) { return vec_.try_reserve_exact(additional); }
    void shrink_to_fit() { vec_.shrink_to_fit(); }

    friend bool operator==(const String& a, const String& b) { return a.as_str() == b.as_str(); }
    friend bool operator==(const String& a, ::kelp::str b) { return a.as_str() == b; }
    friend auto operator<=>(const String& a, const String& b) { return a.as_str() <=> b.as_str(); }
    friend auto operator<=>(const String& a, ::kelp::str b) { return a.as_str() <=> b; }

private:
    explicit String(Vec<u8> v) : vec_(::std::move(v)) {}
    // Inserts bytes at idx, a character boundary not beyond the length: reserves (amortised
    // growth), moves the tail up, copies the bytes in. The bytes may be a view of this string.
    void insert_bytes(usize idx, ::std::span<const u8> bytes) {
        usize n = bytes.size(), len = vec_.len();
        // Done here, without a call into the library, when the room is there and the bytes are
        // not our own (n > 0, so the buffer is allocated).
        if (n != 0 && n <= vec_.capacity() - len && !in_buffer(bytes.data())) {
            u8* p = vec_.data();
            ::std::memmove(p + idx + n, p + idx, len - idx);
            ::std::memcpy(p + idx, bytes.data(), n);
            vec_.set_len(len + n);
            return;
        }
        insert_bytes_general(idx, bytes);
    }
    KELP_API void insert_bytes_general(usize idx, ::std::span<const u8> bytes);
    // Replaces bytes [a, b), both character boundaries with a <= b <= len, by the bytes (which
    // may be a view of this string).
    void replace_bytes(usize a, usize b, ::std::span<const u8> with) {
        usize len = vec_.len(), n = with.size(), removed = b - a;
        if (n <= removed + (vec_.capacity() - len) && !in_buffer(with.data())) {
            u8* p = vec_.data();
            if (n != removed && b != len) ::std::memmove(p + a + n, p + b, len - b);
            if (n != 0) ::std::memcpy(p + a, with.data(), n);
            vec_.set_len(len - removed + n);
            return;
        }
        replace_bytes_general(a, b, with);
    }
    KELP_API void replace_bytes_general(usize a, usize b, ::std::span<const u8> bytes);
    // Whether p points into this string's block (a view of its own bytes).
    bool in_buffer(const u8* p) const {
        return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(vec_.as_ptr()) < vec_.capacity();
    }
    friend class Drain;
    Vec<u8> vec_;
};

// The characters of a byte range of a string, removed from it when the view is dropped (only if
// start <= end <= the string's length then). Holds a pointer to the string, which must outlive
// the view and must not be used while it lives. A moved-from view removes nothing.
class Drain : public core::iter::RangeFor<Drain> {
public:
    Drain(String& s, usize start, usize end)
        : string_(&s), start_(start), end_(end),
          iter_(::kelp::str::from_utf8_unchecked(s.as_ptr() + start, end - start)) {}
    Drain(Drain&& o) noexcept
        : string_(::kelp::core::mem::replace(o.string_, nullptr)), start_(o.start_), end_(o.end_), iter_(o.iter_) {}
    Drain& operator=(Drain&&) = delete;
    Drain(const Drain&) = delete;
    ~Drain() {
        if (string_ == nullptr) return;
        Vec<u8>& v = string_->vec_;
        usize len = v.len();
        if (start_ <= end_ && end_ <= len) {
            if (end_ != len) ::std::memmove(v.data() + start_, v.data() + end_, len - end_);
            v.set_len(start_ + (len - end_));
        }
    }

    // The part of the range not yet yielded.
    ::kelp::str as_str() const { return iter_.as_str(); }
    Option<char32_t> next() { return iter_.next(); }
    Option<char32_t> next_back() { return iter_.next_back(); }
    // ((remaining bytes + 3) / 4, remaining bytes).
    ::std::pair<usize, Option<usize>> size_hint() const {
        usize n = iter_.as_str().len();
        return {(n + 3) / 4, Some(n)};
    }

private:
    String* string_;
    usize start_;
    usize end_;
    core::str::iter::Chars iter_;
};

inline Drain String::drain(usize start, usize end, Location loc) {
    return drain(core::slice::index::Bound::Included(start), core::slice::index::Bound::Excluded(end), loc);
}

}  // namespace kelp::alloc::string

namespace kelp::alloc::borrow {
inline string::String ToOwned<::kelp::str>::to_owned(::kelp::str s) { return string::String::from(s); }
inline ::kelp::str ToOwned<::kelp::str>::borrow(const string::String& s) { return s.as_str(); }
}  // namespace kelp::alloc::borrow

namespace kelp::alloc::string {
inline String String::from(BoxStr text) {
    usize len;
    u8* p = ::std::move(text).into_raw(len);
    if (len == 0) return String();
    return String(Vec<u8>::from_raw_parts(p, len, len));
}
inline String String::from(borrow::Cow<::kelp::str> text) { return ::std::move(text).into_owned(); }
}  // namespace kelp::alloc::string

namespace kelp::core::fmt {
// Drain("bc"): the part not yet yielded, quoted and escaped.
template <>
struct Debug<::kelp::alloc::string::Drain> {
    KELP_API static Result fmt(const ::kelp::alloc::string::Drain& d, Formatter& f);
};
// As the `Utf8Error`.
template <>
struct Display<::kelp::alloc::string::FromUtf8Error> {
    KELP_API static Result fmt(const ::kelp::alloc::string::FromUtf8Error& e, Formatter& f);
};
// "FromUtf8Error { bytes: [97, 226], error: Utf8Error { .. } }".
template <>
struct Debug<::kelp::alloc::string::FromUtf8Error> {
    KELP_API static Result fmt(const ::kelp::alloc::string::FromUtf8Error& e, Formatter& f);
};
// "invalid utf-16: lone surrogate found", through `pad`.
template <>
struct Display<::kelp::alloc::string::FromUtf16Error> {
    KELP_API static Result fmt(::kelp::alloc::string::FromUtf16Error e, Formatter& f);
};
// "FromUtf16Error(())".
template <>
struct Debug<::kelp::alloc::string::FromUtf16Error> {
    KELP_API static Result fmt(::kelp::alloc::string::FromUtf16Error e, Formatter& f);
};
}  // namespace kelp::core::fmt

namespace kelp {
using ::kelp::alloc::string::FromUtf16Error;
using ::kelp::alloc::string::FromUtf8Error;
using ::kelp::alloc::string::String;
template <>
struct is_trivially_relocatable<String> : ::std::true_type {};
}  // namespace kelp
