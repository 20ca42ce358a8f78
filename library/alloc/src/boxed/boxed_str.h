// `BoxStr`: an owned, fixed text in one block of exactly its length (none when empty). A
// `Box<str>` is something else: a box holding a borrowed view, as panic payloads do.
#pragma once

#include <cstring>
#include <utility>

#include "alloc/src/alloc/alloc.h"
#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/mem/mem.h"
#include "core/src/str/str_type.h"

namespace kelp::alloc::boxed {

// Owns len() bytes of valid UTF-8 (an empty text owns no block). Move-only; a moved-from box is
// the empty text.
class BoxStr {
public:
    BoxStr() = default;
    // A copy of the text in a block of exactly its length.
    static BoxStr from(::kelp::str s) {
        if (s.is_empty()) return BoxStr();
        u8* p = __kelp_alloc(s.len(), 1);
        if (p == nullptr) alloc::handle_alloc_error({s.len(), 1});
        ::std::memcpy(p, s.data(), s.len());
        return BoxStr(p, s.len());
    }
    // Adopts a block of exactly `len` bytes (alignment 1) holding valid UTF-8; any pointer for 0.
    static BoxStr from_raw(u8* p, usize len) { return len == 0 ? BoxStr() : BoxStr(p, len); }
    BoxStr(BoxStr&& o) noexcept : p_(::kelp::core::mem::replace(o.p_, dangling())), len_(::kelp::core::mem::replace(o.len_, 0)) {}
    BoxStr& operator=(BoxStr&& o) noexcept(false) {
        if (this != &o) {
            u8* old = ::kelp::core::mem::replace(p_, ::kelp::core::mem::replace(o.p_, dangling()));
            usize old_len = ::kelp::core::mem::replace(len_, ::kelp::core::mem::replace(o.len_, 0));
            if (old_len != 0) __kelp_dealloc(old, old_len, 1);
        }
        return *this;
    }
    BoxStr(const BoxStr&) = delete;
    BoxStr& operator=(const BoxStr&) = delete;
    ~BoxStr() noexcept(false) {
        if (len_ != 0) __kelp_dealloc(p_, len_, 1);
    }

    usize len() const { return len_; }
    bool is_empty() const { return len_ == 0; }
    ::kelp::str as_str() const { return ::kelp::str::from_utf8_unchecked(p_, len_); }
    operator ::kelp::str() const { return as_str(); }
    // Gives up the block: its pointer (dangling when empty) and, in `len`, its length.
    u8* into_raw(usize& len) && {
        len = ::kelp::core::mem::replace(len_, 0);
        return ::kelp::core::mem::replace(p_, dangling());
    }

    friend bool operator==(const BoxStr& a, const BoxStr& b) { return a.as_str() == b.as_str(); }

private:
    BoxStr(u8* p, usize len) : p_(p), len_(len) {}
    static u8* dangling() { return reinterpret_cast<u8*>(1); }

    u8* p_ = dangling();
    usize len_ = 0;
};

}  // namespace kelp::alloc::boxed

namespace kelp::core::fmt {
// As the text.
template <>
struct Display<::kelp::alloc::boxed::BoxStr> {
    static Result fmt(const ::kelp::alloc::boxed::BoxStr& b, Formatter& f) {
        return Display<::kelp::str>::fmt(b.as_str(), f);
    }
};
template <>
struct Debug<::kelp::alloc::boxed::BoxStr> {
    static Result fmt(const ::kelp::alloc::boxed::BoxStr& b, Formatter& f) {
        return Debug<::kelp::str>::fmt(b.as_str(), f);
    }
};
}  // namespace kelp::core::fmt

namespace kelp {
using alloc::boxed::BoxStr;
template <>
struct is_trivially_relocatable<BoxStr> : ::std::true_type {};
}  // namespace kelp
