// Decoding of UTF-16 units into characters, reporting unpaired surrogates.
#pragma once

#include <span>

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/result/result.h"
#include "core/src/str/iter.h"

namespace kelp::core::char_::decode {

// An unpaired surrogate met while decoding UTF-16.
class DecodeUtf16Error {
public:
    explicit constexpr DecodeUtf16Error(u16 code) : code_(code) {}
    // The offending unit.
    constexpr u16 unpaired_surrogate() const { return code_; }
    static constexpr ::kelp::str description() { return "unpaired surrogate found"; }
    friend constexpr bool operator==(DecodeUtf16Error, DecodeUtf16Error) = default;

private:
    u16 code_;
};

// Characters decoded from an iterator `I` of 16-bit units (`Option<u16> next()`). Each item is
// the character or the `DecodeUtf16Error` of an unpaired surrogate. A leading surrogate followed
// by a unit that is not a trailing one gives an error, and that unit is decoded on the next call.
template <class I>
class DecodeUtf16 : public core::iter::RangeFor<DecodeUtf16<I>> {
public:
    using Item = Result<char32_t, DecodeUtf16Error>;
    explicit DecodeUtf16(I iter) : iter_(::std::move(iter)) {}

    Option<Item> next() {
        u16 u;
        if (has_buf_) {
            has_buf_ = false;
            u = buf_;
        } else {
            Option<u16> n = iter_.next();
            if (n.is_none()) return {};
            u = *n;
        }
        if ((u & 0xF800) != 0xD800) return Item::from_ok(static_cast<char32_t>(u));
        if (u >= 0xDC00) return Item::from_err(DecodeUtf16Error(u));
        Option<u16> n = iter_.next();
        if (n.is_none()) return Item::from_err(DecodeUtf16Error(u));
        u16 u2 = *n;
        if (u2 < 0xDC00 || u2 > 0xDFFF) {
            has_buf_ = true;
            buf_ = u2;
            return Item::from_err(DecodeUtf16Error(u));
        }
        u32 c = ((static_cast<u32>(u - 0xD800) << 10) | static_cast<u32>(u2 - 0xDC00)) + 0x10000;
        return Item::from_ok(static_cast<char32_t>(c));
    }

private:
    I iter_;
    u16 buf_ = 0;
    bool has_buf_ = false;
};

// The units of a slice, front to back.
class Utf16Units {
public:
    // Two pointers rather than a span: shrinking a span instantiates the ranges machinery for
    // its iterator type in every file that includes this header.
    explicit Utf16Units(::std::span<const u16> units) : p_(units.data()), end_(units.data() + units.size()) {}
    Option<u16> next() {
        if (p_ == end_) return {};
        return *p_++;
    }
    usize len() const { return static_cast<usize>(end_ - p_); }

private:
    const u16* p_;
    const u16* end_;
};

// Decodes the units yielded by `iter`.
template <class I>
DecodeUtf16<I> decode_utf16(I iter) {
    return DecodeUtf16<I>(::std::move(iter));
}
// Decodes a slice of units.
KELP_API DecodeUtf16<Utf16Units> decode_utf16(::std::span<const u16> units);

}  // namespace kelp::core::char_::decode

namespace kelp::core::fmt {
// "unpaired surrogate found: {code:x}".
template <>
struct Display<core::char_::decode::DecodeUtf16Error> {
    KELP_API static Result fmt(core::char_::decode::DecodeUtf16Error e, Formatter& f);
};
// "DecodeUtf16Error { code: 55348 }".
template <>
struct Debug<core::char_::decode::DecodeUtf16Error> {
    KELP_API static Result fmt(core::char_::decode::DecodeUtf16Error e, Formatter& f);
};
}  // namespace kelp::core::fmt

namespace kelp::core::char_ {
using decode::decode_utf16;
using decode::DecodeUtf16;
using decode::DecodeUtf16Error;
}  // namespace kelp::core::char_
