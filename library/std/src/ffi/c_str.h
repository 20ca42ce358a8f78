// NUL-terminated byte strings for C calls: `CString` (owned) and `CStr` (borrowed), neither with
// an interior NUL, and the errors of building them.
#pragma once

#include <compare>
#include <span>

#include "alloc/src/borrow/borrow.h"
#include "alloc/src/boxed/boxed.h"
#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec.h"
#include "core/src/fmt/traits.h"
#include "core/src/result/result.h"
#include "core/src/str/error.h"
#include "std/src/error/error.h"
#include "std/src/io/error.h"

namespace kelp::std::ffi::c_str {

class CString;
class IntoStringError;

namespace detail {
// `Utf8Error` seen through the error interface, so that it can be named as a source.
class KELP_API Utf8Source final : public ::kelp::std::error::Error {
public:
    explicit Utf8Source(Utf8Error e) : e_(e) {}
    Utf8Error get() const { return e_; }
    ::kelp::str description() const override { return Utf8Error::description(); }

    // The forms of `Utf8Error`.
    core::fmt::Result fmt(core::fmt::Formatter& f) const override;
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override;
private:
    Utf8Error e_;
};
}  // namespace detail

// Where the first interior NUL was found, with the caller's bytes given back.
// Display "nul byte found in provided data at position: {}".
class KELP_API NulError final : public ::kelp::std::error::Error {
public:
    NulError(usize position, Vec<u8> bytes) : pos_(position), bytes_(::std::move(bytes)) {}
    usize nul_position() const { return pos_; }
    ::std::span<const u8> as_bytes() const { return bytes_.as_slice(); }
    Vec<u8> into_vec() && { return ::std::move(bytes_); }
    ::kelp::str description() const override { return "nul byte found in data"; }
    NulError clone() const { return NulError(pos_, bytes_.clone()); }
    // What every operation handing a string to the OS reports for an interior NUL: kind
    // InvalidInput, message "data provided contains a nul byte" (the position is not kept).
    KELP_API operator io::Error() &&;
    friend bool operator==(const NulError& a, const NulError& b) { return a.pos_ == b.pos_ && a.bytes_ == b.bytes_; }

    core::fmt::Result fmt(core::fmt::Formatter& f) const override;
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override;
private:
    usize pos_;
    Vec<u8> bytes_;
};

// Why bytes are not a C string: an interior NUL (at `nul_position()`) or no NUL at the end.
enum class FromBytesWithNulErrorKind { InteriorNul, NotNulTerminated };

// Display "data provided contains an interior nul byte at byte pos {}" or "data provided is not
// nul terminated".
class KELP_API FromBytesWithNulError final : public ::kelp::std::error::Error {
public:
    static FromBytesWithNulError interior_nul(usize pos) { return {FromBytesWithNulErrorKind::InteriorNul, pos}; }
    static FromBytesWithNulError not_nul_terminated() { return {FromBytesWithNulErrorKind::NotNulTerminated, 0}; }
    FromBytesWithNulErrorKind kind() const { return kind_; }
    // The position of the interior NUL, when that is the kind.
    Option<usize> nul_position() const {
        if (kind_ == FromBytesWithNulErrorKind::InteriorNul) return pos_;
        return None;
    }
    KELP_API ::kelp::str description() const override;
    friend bool operator==(const FromBytesWithNulError& a, const FromBytesWithNulError& b) {
        return a.kind_ == b.kind_ && a.pos_ == b.pos_;
    }

    core::fmt::Result fmt(core::fmt::Formatter& f) const override;
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override;
private:
    FromBytesWithNulError(FromBytesWithNulErrorKind k, usize p) : kind_(k), pos_(p) {}
    FromBytesWithNulErrorKind kind_;
    usize pos_;
};

// As `FromBytesWithNulError`, with the caller's buffer given back.
// Display "data provided contains an interior nul byte at pos {}" or "data provided is not nul
// terminated".
class KELP_API FromVecWithNulError final : public ::kelp::std::error::Error {
public:
    FromVecWithNulError(FromBytesWithNulError error, Vec<u8> bytes) : error_(error), bytes_(::std::move(bytes)) {}
    FromBytesWithNulErrorKind kind() const { return error_.kind(); }
    Option<usize> nul_position() const { return error_.nul_position(); }
    ::std::span<const u8> as_bytes() const { return bytes_.as_slice(); }
    Vec<u8> into_bytes() && { return ::std::move(bytes_); }
    friend bool operator==(const FromVecWithNulError& a, const FromVecWithNulError& b) {
        return a.error_ == b.error_ && a.bytes_ == b.bytes_;
    }

    core::fmt::Result fmt(core::fmt::Formatter& f) const override;
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override;
private:
    FromBytesWithNulError error_;
    Vec<u8> bytes_;
};

// A borrowed C string: a view of bytes whose only NUL is the last one. Trivially copyable; the
// bytes must outlive the view.
class CStr {
public:
    // The empty C string.
    constexpr CStr() : ptr_(""), len_(1) {}

    // The bytes at `p` up to and including the first NUL. The caller guarantees a NUL-terminated
    // block that outlives the view.
    KELP_API static CStr from_ptr(const char* p);
    // Err with InteriorNul(first NUL) or NotNulTerminated unless the only NUL is the last byte.
    KELP_API static Result<CStr, FromBytesWithNulError> from_bytes_with_nul(::std::span<const u8> bytes);
    // The caller guarantees that the only NUL is the last byte.
    static CStr from_bytes_with_nul_unchecked(::std::span<const u8> bytes) {
        return CStr(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    const char* as_ptr() const { return ptr_; }
    // Without the trailing NUL.
    ::std::span<const u8> to_bytes() const { return {reinterpret_cast<const u8*>(ptr_), len_ - 1}; }
    ::std::span<const u8> to_bytes_with_nul() const { return {reinterpret_cast<const u8*>(ptr_), len_}; }
    // The byte count without the NUL.
    usize count_bytes() const { return len_ - 1; }
    bool is_empty() const { return len_ == 1; }

    // `to_bytes()` as text, or where it stops being UTF-8.
    KELP_API Result<::kelp::str, Utf8Error> to_str() const;
    // `to_bytes()` as text, borrowed when valid, else a copy with U+FFFD for each invalid sequence.
    KELP_API Cow<::kelp::str> to_string_lossy() const;

    // Copies into a new C string (one allocation of exactly the length with the NUL).
    KELP_API CString to_owned() const;
    KELP_API CString into_c_string() const;
    // Copies into `target`, reusing its allocation where it is large enough.
    KELP_API void clone_into(CString& target) const;

    // The tail starting at byte `start`. Panics with "index out of bounds: the len is {} but the
    // index is {}" (the length with the NUL) unless start is below the length with the NUL.
    CStr index_from(usize start, Location loc = Location::caller()) const {
        if (start >= len_) [[unlikely]] core::panicking::panic_bounds_check(start, len_, loc);
        return CStr(ptr_ + start, len_ - start);
    }

    // Compares `to_bytes()`.
    friend KELP_API bool operator==(CStr a, CStr b);
    friend KELP_API ::std::strong_ordering operator<=>(CStr a, CStr b);

private:
    constexpr CStr(const char* p, usize len_with_nul) : ptr_(p), len_(len_with_nul) {}
    const char* ptr_;
    usize len_;  // including the NUL
};

// An owned C string. Its allocation is exactly the bytes plus the NUL: handing the pointer to C
// and taking it back reallocates nothing. A moved-from value is the empty C string (holding no
// allocation until one is asked for).
class CString {
public:
    // The empty C string: one allocated NUL byte.
    KELP_API CString();

    // The bytes with a NUL appended, or NulError (holding the bytes) when they contain a NUL.
    // Borrowed input costs one allocation of length + 1; owned input is reused without copying.
    KELP_API static Result<CString, NulError> new_(::std::span<const u8> bytes);
    KELP_API static Result<CString, NulError> new_(::kelp::str text);
    KELP_API static Result<CString, NulError> new_(Vec<u8> bytes);
    KELP_API static Result<CString, NulError> new_(String text);
    // The check and the NUL for an owned buffer; what every `new_` ends in.
    KELP_API static Result<CString, NulError> _new(Vec<u8> bytes);
    // Appends the NUL without checking; the caller guarantees there is no NUL in the bytes.
    KELP_API static CString from_vec_unchecked(Vec<u8> bytes);
    // A buffer whose only NUL is its last byte, shrunk to its length; otherwise the error with the
    // buffer given back.
    KELP_API static Result<CString, FromVecWithNulError> from_vec_with_nul(Vec<u8> bytes);
    // The caller guarantees that the only NUL is the last byte.
    KELP_API static CString from_vec_with_nul_unchecked(Vec<u8> bytes);
    // Takes back a pointer from `into_raw`; the length is measured again with strlen, so the C
    // side must not have moved the NUL.
    KELP_API static CString from_raw(char* p);

    CString(CString&&) noexcept = default;
    CString& operator=(CString&&) noexcept = default;
    CString(const CString&) = delete;
    CString& operator=(const CString&) = delete;
    CString clone() const { return as_c_str().to_owned(); }

    // Gives the allocation to the caller, who returns it with `from_raw`.
    KELP_API char* into_raw() &&;
    // The bytes without the NUL.
    KELP_API Vec<u8> into_bytes() &&;
    KELP_API Vec<u8> into_bytes_with_nul() &&;
    // The bytes without the NUL as a String (no copy), or, when they are not UTF-8, the error
    // holding this same C string.
    KELP_API Result<String, IntoStringError> into_string() &&;

    CStr as_c_str() const { return CStr::from_bytes_with_nul_unchecked(as_bytes_with_nul()); }
    operator CStr() const { return as_c_str(); }
    const char* as_ptr() const { return reinterpret_cast<const char*>(as_bytes_with_nul().data()); }
    ::std::span<const u8> as_bytes() const { return as_bytes_with_nul().first(as_bytes_with_nul().size() - 1); }
    ::std::span<const u8> as_bytes_with_nul() const {
        if (inner_.len() == 0) return {reinterpret_cast<const u8*>(""), 1};
        return {inner_.begin(), inner_.len()};
    }

    friend bool operator==(const CString& a, const CString& b) { return a.as_c_str() == b.as_c_str(); }
    friend ::std::strong_ordering operator<=>(const CString& a, const CString& b) {
        return a.as_c_str() <=> b.as_c_str();
    }

private:
    friend class CStr;
    explicit CString(Box<u8[]> inner) : inner_(::std::move(inner)) {}
    Box<u8[]> inner_;  // the bytes and the NUL, allocated exactly; empty when moved from
};

// A C string that was not UTF-8, given back unchanged with the validation error.
// Display "C string contained non-utf8 bytes"; its source is the UTF-8 error.
class KELP_API IntoStringError final : public ::kelp::std::error::Error {
public:
    IntoStringError(CString inner, Utf8Error error) : inner_(::std::move(inner)), error_(error) {}
    CString into_cstring() && { return ::std::move(inner_); }
    const CString& as_cstring() const { return inner_; }
    Utf8Error utf8_error() const { return error_.get(); }
    ::kelp::str description() const override { return "C string contained non-utf8 bytes"; }
    Option<const ::kelp::std::error::Error&> source() const override {
        return Option<const ::kelp::std::error::Error&>(error_);
    }

    core::fmt::Result fmt(core::fmt::Formatter& f) const override;
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override;
private:
    CString inner_;
    detail::Utf8Source error_;
};

}  // namespace kelp::std::ffi::c_str

namespace kelp::core::fmt {
// A double quote, each byte of `to_bytes()` with the ASCII default escapes (\t \r \n \' \" \\,
// 0x20 to 0x7E as themselves, every other byte as \xNN in lower-case hex), a double quote.
template <>
struct Debug<std::ffi::c_str::CStr> {
    KELP_API static Result fmt(const std::ffi::c_str::CStr& s, Formatter& f);
};
template <>
struct Debug<std::ffi::c_str::CString> {
    static Result fmt(const std::ffi::c_str::CString& s, Formatter& f) {
        return Debug<std::ffi::c_str::CStr>::fmt(s.as_c_str(), f);
    }
};
// `InteriorNul(pos)` / `NotNulTerminated`.
template <>
struct Debug<std::ffi::c_str::FromBytesWithNulErrorKind> {
    KELP_API static Result fmt(const std::ffi::c_str::FromBytesWithNulErrorKind& k, Formatter& f);
};
}  // namespace kelp::core::fmt


namespace kelp {
template <>
struct is_trivially_relocatable<std::ffi::c_str::CString> : ::std::true_type {};
template <>
struct is_trivially_relocatable<std::ffi::c_str::NulError> : ::std::true_type {};
}  // namespace kelp
