// The byte representation of OS strings on this platform: `Buf` (owned, growable) and `Slice`
// (borrowed), arbitrary bytes with no encoding constraint.
#pragma once

#include <compare>
#include <cstring>
#include <span>

#include "alloc/src/borrow/borrow.h"
#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec.h"
#include "core/src/fmt/traits.h"

namespace kelp::std::sys_common::os_str_bytes {

class Buf;

// A borrowed byte view. Trivially copyable; the bytes must outlive the view.
class Slice {
public:
    constexpr Slice() = default;
    static Slice from_u8_slice(::std::span<const u8> bytes) { return Slice(bytes); }
    static Slice from_str(::kelp::str s) { return Slice(s.as_bytes()); }
    ::std::span<const u8> as_bytes() const { return inner_; }
    usize len() const { return inner_.size(); }
    bool is_empty() const { return inner_.empty(); }

    // The bytes as text when they are UTF-8.
    KELP_API Option<::kelp::str> to_str() const;
    // Borrowed text when valid, else a copy with U+FFFD for each invalid sequence.
    KELP_API Cow<::kelp::str> to_string_lossy() const;
    Buf to_owned() const;
    // Copies into `buf`, keeping its allocation where it is large enough.
    void clone_into(Buf& buf) const;
    KELP_API Buf to_ascii_lowercase() const;
    KELP_API Buf to_ascii_uppercase() const;
    KELP_API bool is_ascii() const;
    KELP_API bool eq_ignore_ascii_case(Slice other) const;

    friend KELP_API bool operator==(Slice a, Slice b);
    friend KELP_API ::std::strong_ordering operator<=>(Slice a, Slice b);

private:
    constexpr explicit Slice(::std::span<const u8> b) : inner_(b) {}
    ::std::span<const u8> inner_;
};

// An owned, growable byte buffer.
class Buf {
public:
    Buf() = default;
    explicit Buf(Vec<u8> inner) : inner_(::std::move(inner)) {}
    static Buf with_capacity(usize capacity) { return Buf(Vec<u8>::with_capacity(capacity)); }
    static Buf from_string(String s) { return Buf(::std::move(s).into_bytes()); }

    Buf(Buf&&) noexcept = default;
    Buf& operator=(Buf&&) noexcept = default;
    Buf clone() const { return Buf(inner_.clone()); }

    Slice as_slice() const { return Slice::from_u8_slice(inner_.as_slice()); }
    Vec<u8> into_vec() && { return ::std::move(inner_); }
    // The bytes as a String (no copy) when they are UTF-8, else this same buffer.
    KELP_API Result<String, Buf> into_string() &&;
    Vec<u8>& as_mut_vec() { return inner_; }
    // Appends the bytes; `s` may view this buffer itself.
    KELP_API void push_slice(Slice s);

    usize capacity() const { return inner_.capacity(); }
    void clear() { inner_.clear(); }
    void reserve(usize additional) { inner_.reserve(additional); }
    void reserve_exact(usize additional) { inner_.reserve_exact(additional); }
    void shrink_to_fit() { inner_.shrink_to_fit(); }
    KELP_API void make_ascii_lowercase();
    KELP_API void make_ascii_uppercase();

private:
    Vec<u8> inner_;
};

inline Buf Slice::to_owned() const { return Buf(Vec<u8>::from(inner_)); }
inline void Slice::clone_into(Buf& buf) const {
    Vec<u8>& v = buf.as_mut_vec();
    const u8* p = inner_.data();
    if (!inner_.empty() && p >= v.as_ptr() && p < v.as_ptr() + v.len()) {
        // A view of the target itself: move the bytes to the front in place.
        ::std::memmove(v.as_mut_ptr(), p, inner_.size());
        v.truncate(inner_.size());
        return;
    }
    v.clear();
    v.extend_from_slice(inner_);
}

}  // namespace kelp::std::sys_common::os_str_bytes

namespace kelp::core::fmt {
// The bytes as text, each invalid sequence shown as U+FFFD. Width, fill, alignment and precision
// apply as to text.
template <>
struct Display<std::sys_common::os_str_bytes::Slice> {
    KELP_API static Result fmt(const std::sys_common::os_str_bytes::Slice& s, Formatter& f);
};
// The byte-string form: a double quote; then for each run of valid text its characters with the
// character debug escapes, and each byte of a broken sequence as \xNN in upper-case hex; then a
// double quote.
template <>
struct Debug<std::sys_common::os_str_bytes::Slice> {
    KELP_API static Result fmt(const std::sys_common::os_str_bytes::Slice& s, Formatter& f);
};
template <>
struct Display<std::sys_common::os_str_bytes::Buf> {
    static Result fmt(const std::sys_common::os_str_bytes::Buf& b, Formatter& f) {
        return Display<std::sys_common::os_str_bytes::Slice>::fmt(b.as_slice(), f);
    }
};
template <>
struct Debug<std::sys_common::os_str_bytes::Buf> {
    static Result fmt(const std::sys_common::os_str_bytes::Buf& b, Formatter& f) {
        return Debug<std::sys_common::os_str_bytes::Slice>::fmt(b.as_slice(), f);
    }
};
}  // namespace kelp::core::fmt

namespace kelp {
template <>
struct is_trivially_relocatable<std::sys_common::os_str_bytes::Buf> : ::std::true_type {};
}  // namespace kelp
