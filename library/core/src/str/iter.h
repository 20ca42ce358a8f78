// Iterators over text: characters (both directions), characters with byte offsets, bytes and
// UTF-16 units. Each has `next()` returning an `Option` and can be used in a range-for loop.
#pragma once

#include <span>
#include <utility>

#include "core/src/iter/iter.h"
#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/str/validations.h"

namespace kelp::core::str::iter {


// The characters of a text, from the front with `next()` and from the back with `next_back()`.
class Chars : public core::iter::RangeFor<Chars> {
public:
    explicit Chars(::kelp::str s) : p_(s.as_ptr()), end_(s.as_ptr() + s.len()) {}
    Option<char32_t> next() {
        if (p_ == end_) return {};
        return validations::next_code_point(p_);
    }
    Option<char32_t> next_back() {
        if (p_ == end_) return {};
        return validations::next_code_point_reverse(end_);
    }
    // Number of characters left (consumes nothing).
    usize count() const { return validations::count_chars(p_, static_cast<usize>(end_ - p_)); }
    // The text not yet iterated.
    ::kelp::str as_str() const { return ::kelp::str::from_utf8_unchecked(p_, static_cast<usize>(end_ - p_)); }

private:
    const u8* p_;
    const u8* end_;
};

// The characters of a text with the byte offset at which each starts.
class CharIndices : public core::iter::RangeFor<CharIndices> {
public:
    using Item = ::std::pair<usize, char32_t>;
    explicit CharIndices(::kelp::str s) : base_(s.as_ptr()), chars_(s) {}
    Option<Item> next() {
        usize at = offset();
        auto c = chars_.next();
        if (c.is_none()) return {};
        return Item{at, *c};
    }
    Option<Item> next_back() {
        auto c = chars_.next_back();
        if (c.is_none()) return {};
        return Item{offset() + chars_.as_str().len(), *c};
    }
    // Byte offset of the next character from the front (the text length when none is left).
    usize offset() const { return static_cast<usize>(chars_.as_str().as_ptr() - base_); }
    ::kelp::str as_str() const { return chars_.as_str(); }

private:
    const u8* base_;
    Chars chars_;
};

// The bytes of a text, from either end.
class Bytes : public core::iter::RangeFor<Bytes> {
public:
    explicit Bytes(::kelp::str s) : p_(s.as_ptr()), end_(s.as_ptr() + s.len()) {}
    Option<u8> next() {
        if (p_ == end_) return {};
        return *p_++;
    }
    Option<u8> next_back() {
        if (p_ == end_) return {};
        return *--end_;
    }
    usize len() const { return static_cast<usize>(end_ - p_); }
    // The bytes not yet iterated.
    ::std::span<const u8> as_slice() const { return {p_, len()}; }

private:
    const u8* p_;
    const u8* end_;
};

// The UTF-16 units of a text; a character above U+FFFF gives a surrogate pair, high unit first.
class EncodeUtf16 : public core::iter::RangeFor<EncodeUtf16> {
public:
    explicit EncodeUtf16(::kelp::str s) : chars_(s) {}
    Option<u16> next() {
        if (extra_ != 0) {
            u16 low = extra_;
            extra_ = 0;
            return low;
        }
        auto c = chars_.next();
        if (c.is_none()) return {};
        u32 v = static_cast<u32>(*c);
        if (v < 0x10000) return static_cast<u16>(v);
        v -= 0x10000;
        extra_ = static_cast<u16>(0xDC00 | (v & 0x3FF));
        return static_cast<u16>(0xD800 | (v >> 10));
    }

private:
    Chars chars_;
    u16 extra_ = 0;  // pending low surrogate, 0 when none
};

}  // namespace kelp::core::str::iter

namespace kelp {
inline core::str::iter::Chars str::chars() const { return core::str::iter::Chars(*this); }
inline core::str::iter::CharIndices str::char_indices() const { return core::str::iter::CharIndices(*this); }
inline core::str::iter::Bytes str::bytes() const { return core::str::iter::Bytes(*this); }
inline core::str::iter::EncodeUtf16 str::encode_utf16() const { return core::str::iter::EncodeUtf16(*this); }
inline usize str::char_count() const { return core::str::validations::count_chars(as_ptr(), len()); }
}  // namespace kelp

namespace kelp::core::fmt {
// Chars(['a', 'b']): the characters not yet iterated.
template <>
struct Debug<str::iter::Chars> {
    KELP_API static Result fmt(const str::iter::Chars& it, Formatter& f);
};
// CharIndices { front_offset: 0, iter: Chars([..]) }.
template <>
struct Debug<str::iter::CharIndices> {
    KELP_API static Result fmt(const str::iter::CharIndices& it, Formatter& f);
};
// Bytes(Iter([97, 98])): the bytes not yet iterated.
template <>
struct Debug<str::iter::Bytes> {
    KELP_API static Result fmt(const str::iter::Bytes& it, Formatter& f);
};
// "EncodeUtf16 { .. }" through `pad`.
template <>
struct Debug<str::iter::EncodeUtf16> {
    KELP_API static Result fmt(const str::iter::EncodeUtf16& it, Formatter& f);
};
}  // namespace kelp::core::fmt
