// OS strings: `OsString` (owned) and `OsStr` (borrowed), the byte strings of file names,
// arguments and environment entries, with no encoding constraint; and the boxed `Box<OsStr>`.
#pragma once

#include <compare>
#include <span>

#include "alloc/src/boxed/boxed.h"
#include "std/src/sys_common/os_str_bytes.h"

namespace kelp::std::ffi::os_str {

using sys_common::os_str_bytes::Buf;
using sys_common::os_str_bytes::Slice;

class OsString;

// A borrowed OS string. Trivially copyable; the bytes must outlive the view.
class OsStr {
public:
    constexpr OsStr() = default;
    // Text is always a valid OS string.
    static OsStr new_(::kelp::str s) { return OsStr(Slice::from_str(s)); }
    static OsStr from_bytes(::std::span<const u8> bytes) { return OsStr(Slice::from_u8_slice(bytes)); }
    static OsStr from_inner(Slice s) { return OsStr(s); }

    ::std::span<const u8> as_bytes() const { return inner_.as_bytes(); }
    usize len() const { return inner_.len(); }
    bool is_empty() const { return inner_.is_empty(); }
    Slice as_inner() const { return inner_; }

    // The text when the bytes are UTF-8.
    Option<::kelp::str> to_str() const { return inner_.to_str(); }
    // Borrowed text when valid, else a copy with U+FFFD for each invalid sequence.
    Cow<::kelp::str> to_string_lossy() const { return inner_.to_string_lossy(); }

    inline OsString to_os_string() const;
    inline OsString to_owned() const;
    // Copies into `target`, keeping its allocation where it is large enough.
    inline void clone_into(OsString& target) const;
    // Copies with only the ASCII letters changed.
    inline OsString to_ascii_lowercase() const;
    inline OsString to_ascii_uppercase() const;
    bool is_ascii() const { return inner_.is_ascii(); }
    bool eq_ignore_ascii_case(OsStr other) const { return inner_.eq_ignore_ascii_case(other.inner_); }

    friend bool operator==(OsStr a, OsStr b) { return a.inner_ == b.inner_; }
    friend ::std::strong_ordering operator<=>(OsStr a, OsStr b) { return a.inner_ <=> b.inner_; }
    friend bool operator==(OsStr a, ::kelp::str b) { return a.inner_ == Slice::from_str(b); }

private:
    constexpr explicit OsStr(Slice s) : inner_(s) {}
    Slice inner_;
};

}  // namespace kelp::std::ffi::os_str

namespace kelp::alloc::boxed {
template <>
class Box<std::ffi::os_str::OsStr>;
}

namespace kelp::std::ffi::os_str {

// An owned, growable OS string.
class OsString {
public:
    OsString() = default;
    static OsString new_() { return OsString(); }
    static OsString with_capacity(usize capacity) { return OsString(Buf::with_capacity(capacity)); }
    // A copy of the text.
    static OsString from(::kelp::str s) { return OsStr::new_(s).to_os_string(); }
    // The text's buffer, without copying.
    static OsString from(String s) { return OsString(Buf::from_string(::std::move(s))); }
    // The bytes, without copying or checking.
    static OsString from_vec(Vec<u8> bytes) { return OsString(Buf(::std::move(bytes))); }
    static OsString from_inner(Buf b) { return OsString(::std::move(b)); }

    OsString(OsString&&) noexcept = default;
    OsString& operator=(OsString&&) noexcept = default;
    OsString(const OsString&) = delete;
    OsString& operator=(const OsString&) = delete;
    OsString clone() const { return OsString(inner_.clone()); }

    OsStr as_os_str() const { return OsStr::from_inner(inner_.as_slice()); }
    operator OsStr() const { return as_os_str(); }
    ::std::span<const u8> as_bytes() const { return inner_.as_slice().as_bytes(); }
    Vec<u8> into_vec() && { return ::std::move(inner_).into_vec(); }
    // The text (no copy) when the bytes are UTF-8, else this same OS string back.
    Result<String, OsString> into_string() && {
        Result<String, Buf> r = ::std::move(inner_).into_string();
        if (r.is_err()) return Err(OsString(::std::move(r).unwrap_err_unchecked()));
        return Ok(::std::move(r).unwrap_unchecked());
    }
    const Buf& as_inner() const { return inner_; }
    Buf into_inner() && { return ::std::move(inner_); }

    // Appends the bytes of `s`.
    void push(OsStr s) { inner_.push_slice(s.as_inner()); }
    usize len() const { return inner_.as_slice().len(); }
    bool is_empty() const { return len() == 0; }
    usize capacity() const { return inner_.capacity(); }
    void clear() { inner_.clear(); }
    void reserve(usize additional) { inner_.reserve(additional); }
    void reserve_exact(usize additional) { inner_.reserve_exact(additional); }
    void shrink_to_fit() { inner_.shrink_to_fit(); }
    void make_ascii_lowercase() { inner_.make_ascii_lowercase(); }
    void make_ascii_uppercase() { inner_.make_ascii_uppercase(); }

    // The bytes in a box of exactly their length.
    inline Box<OsStr> into_boxed_os_str() &&;

    friend bool operator==(const OsString& a, const OsString& b) { return a.as_os_str() == b.as_os_str(); }
    friend ::std::strong_ordering operator<=>(const OsString& a, const OsString& b) {
        return a.as_os_str() <=> b.as_os_str();
    }
    friend bool operator==(const OsString& a, OsStr b) { return a.as_os_str() == b; }
    friend bool operator==(const OsString& a, ::kelp::str b) { return a.as_os_str() == b; }

private:
    explicit OsString(Buf b) : inner_(::std::move(b)) {}
    Buf inner_;
};

inline OsString OsStr::to_os_string() const { return OsString::from_inner(inner_.to_owned()); }
inline OsString OsStr::to_owned() const { return to_os_string(); }
inline void OsStr::clone_into(OsString& target) const {
    Buf b = ::std::move(target).into_inner();
    inner_.clone_into(b);
    target = OsString::from_inner(::std::move(b));
}
inline OsString OsStr::to_ascii_lowercase() const { return OsString::from_inner(inner_.to_ascii_lowercase()); }
inline OsString OsStr::to_ascii_uppercase() const { return OsString::from_inner(inner_.to_ascii_uppercase()); }

}  // namespace kelp::std::ffi::os_str

namespace kelp::alloc::boxed {

// A boxed OS string: its bytes in one block of exactly their length. The default is empty and
// allocates nothing.
template <>
class Box<std::ffi::os_str::OsStr> {
    using OsStr = std::ffi::os_str::OsStr;
    using OsString = std::ffi::os_str::OsString;

public:
    Box() = default;
    // A copy of the bytes.
    static Box from(OsStr s) { return Box(Vec<u8>::from(s.as_bytes()).into_boxed_slice()); }
    static Box from(OsString s) { return ::std::move(s).into_boxed_os_str(); }
    static Box from_boxed_bytes(Box<u8[]> bytes) { return Box(::std::move(bytes)); }

    Box(Box&&) noexcept = default;
    Box& operator=(Box&&) noexcept = default;
    Box clone() const { return from(**this); }

    OsStr operator*() const { return OsStr::from_bytes(bytes_.as_slice()); }
    OsStr as_os_str() const { return **this; }
    // Back into a growable string, without copying.
    OsString into_os_string() && {
        usize n;
        u8* p = bytes_.into_raw(n);
        return OsString::from_vec(p ? Vec<u8>::from_raw_parts(p, n, n) : Vec<u8>());
    }

private:
    explicit Box(Box<u8[]> bytes) : bytes_(::std::move(bytes)) {}
    Box<u8[]> bytes_;
};

}  // namespace kelp::alloc::boxed

namespace kelp::std::ffi::os_str {
inline Box<OsStr> OsString::into_boxed_os_str() && {
    return Box<OsStr>::from_boxed_bytes(::std::move(inner_).into_vec().into_boxed_slice());
}
}  // namespace kelp::std::ffi::os_str

namespace kelp::core::fmt {
// The bytes as text with U+FFFD for each invalid sequence.
template <>
struct Display<std::ffi::os_str::OsStr> {
    static Result fmt(const std::ffi::os_str::OsStr& s, Formatter& f) {
        return Display<std::sys_common::os_str_bytes::Slice>::fmt(s.as_inner(), f);
    }
};
// The byte-string form: escaped text, invalid bytes as \xNN (upper-case), in double quotes.
template <>
struct Debug<std::ffi::os_str::OsStr> {
    static Result fmt(const std::ffi::os_str::OsStr& s, Formatter& f) {
        return Debug<std::sys_common::os_str_bytes::Slice>::fmt(s.as_inner(), f);
    }
};
template <>
struct Display<std::ffi::os_str::OsString> {
    static Result fmt(const std::ffi::os_str::OsString& s, Formatter& f) {
        return Display<std::ffi::os_str::OsStr>::fmt(s.as_os_str(), f);
    }
};
template <>
struct Debug<std::ffi::os_str::OsString> {
    static Result fmt(const std::ffi::os_str::OsString& s, Formatter& f) {
        return Debug<std::ffi::os_str::OsStr>::fmt(s.as_os_str(), f);
    }
};
}  // namespace kelp::core::fmt

namespace kelp {
template <>
struct is_trivially_relocatable<std::ffi::os_str::OsString> : ::std::true_type {};
template <>
struct is_trivially_relocatable<Box<std::ffi::os_str::OsStr>> : ::std::true_type {};
}  // namespace kelp
