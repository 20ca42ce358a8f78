#include "std/src/sys_common/os_str_bytes.h"

#include <cstring>

#include "core/src/str/converts.h"

namespace kelp::std::sys_common::os_str_bytes {

namespace {
constexpr u8 lower(u8 b) { return b >= 'A' && b <= 'Z' ? static_cast<u8>(b + 32) : b; }
constexpr u8 upper(u8 b) { return b >= 'a' && b <= 'z' ? static_cast<u8>(b - 32) : b; }
}  // namespace

Option<::kelp::str> Slice::to_str() const { return core::str::converts::from_utf8(inner_).ok(); }

Cow<::kelp::str> Slice::to_string_lossy() const { return String::from_utf8_lossy(inner_); }

Result<String, Buf> Buf::into_string() && {
    Result<String, alloc::string::FromUtf8Error> r = String::from_utf8(::std::move(inner_));
    if (r.is_err()) return Err(Buf(::std::move(r).unwrap_err_unchecked().into_bytes()));
    return Ok(::std::move(r).unwrap_unchecked());
}

Buf Slice::to_ascii_lowercase() const {
    Buf b = to_owned();
    b.make_ascii_lowercase();
    return b;
}

Buf Slice::to_ascii_uppercase() const {
    Buf b = to_owned();
    b.make_ascii_uppercase();
    return b;
}

bool Slice::is_ascii() const {
    for (u8 b : inner_)
        if (b >= 0x80) return false;
    return true;
}

bool Slice::eq_ignore_ascii_case(Slice other) const {
    if (inner_.size() != other.inner_.size()) return false;
    for (usize i = 0; i < inner_.size(); ++i)
        if (lower(inner_[i]) != lower(other.inner_[i])) return false;
    return true;
}

void Buf::make_ascii_lowercase() {
    for (u8& b : inner_) b = lower(b);
}

void Buf::make_ascii_uppercase() {
    for (u8& b : inner_) b = upper(b);
}

bool operator==(Slice a, Slice b) {
    return a.inner_.size() == b.inner_.size() &&
           (a.inner_.empty() || ::std::memcmp(a.inner_.data(), b.inner_.data(), a.inner_.size()) == 0);
}

::std::strong_ordering operator<=>(Slice a, Slice b) {
    usize n = a.inner_.size() < b.inner_.size() ? a.inner_.size() : b.inner_.size();
    int c = n ? ::std::memcmp(a.inner_.data(), b.inner_.data(), n) : 0;
    if (c != 0) return c < 0 ? ::std::strong_ordering::less : ::std::strong_ordering::greater;
    return a.inner_.size() <=> b.inner_.size();
}

}  // namespace kelp::std::sys_common::os_str_bytes
