/*
 * Builds, edits and converts owned UTF-8 text held in a byte vector, and supplies the panic
 * messages and error formatting that go with it. Conversions validate or decode the input first
 * and then move, borrow or append the result. In-place edits take byte offsets that must be
 * character boundaries: the removing and splitting functions check these themselves, while the two
 * general byte routines rely on their callers. Those routines are the slow path behind the
 * header's inline versions, entered when room is lacking or the new bytes may lie in the string's
 * own buffer.
 */
#include "alloc/src/string/string.h"

#include <cstdint>
#include <cstring>

#include "core/src/char/decode.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/debug.h"
#include "core/src/fmt/fmt.h"
#include "core/src/str/lossy.h"

namespace kelp::alloc::string::detail {

void truncate_not_boundary(Location loc) {
    core::panicking::panic("assertion failed: self.is_char_boundary(new_len)", loc);
}

void not_char_boundary(::kelp::str what, Location loc) {
    ::kelp::str parts[] = {"assertion failed: self.is_char_boundary(", what, ")"};
    // The message travels as three pieces, so no string is allocated on the way to the panic; the
    // count must match the array.
    core::panicking::detail::panic_fragments(parts, 3, loc);
}

void remove_at_end(Location loc) { core::panicking::panic("cannot remove a char from the end of a string", loc); }

}  // namespace kelp::alloc::string::detail

namespace kelp::alloc::string {

namespace {
constexpr ::kelp::str REPLACEMENT = "\uFFFD";
}

Result<String, FromUtf8Error> String::from_utf8(Vec<u8> bytes) {
    auto r = core::str::validations::run_utf8_validation(bytes.as_ptr(), bytes.len());
    // Validation only reads the bytes, so the vector is still intact here and can move into either
    // outcome.
    if (r.is_err()) return Err(FromUtf8Error(::std::move(bytes), r.error()));
    return Ok(String(::std::move(bytes)));
}

borrow::Cow<::kelp::str> String::from_utf8_lossy(::std::span<const u8> bytes) {
    using Cow = borrow::Cow<::kelp::str>;
    auto chunks = core::str::lossy::Utf8Lossy::from_bytes(bytes).chunks();
    auto first = chunks.next();
    if (first.is_none()) return Cow::borrowed("");
    // A first valid run as long as the input means nothing was broken. The result then views the
    // caller's bytes and must not outlive them.
    if (first->valid.len() == bytes.size()) return Cow::borrowed(first->valid);
    String out = with_capacity(bytes.size());
    for (auto chunk = ::std::move(first); chunk.is_some(); chunk = chunks.next()) {
        out.push_str(chunk->valid);
        // A chunk may end without a broken part, as when the input finishes in valid text. One
        // stray byte becomes three, which is how the output can outgrow its initial capacity.
        if (!chunk->broken.empty()) out.push_str(REPLACEMENT);
    }
    return Cow::owned(::std::move(out));
}

void String::clone_from(const String& source) {
    if (this == &source) return;
    usize n = source.len();
    // Byte-level cut: the source's length need not be a boundary of this text.
    if (vec_.len() > n) vec_.set_len(n);
    // The shorter of the two lengths: "hi" taking "hello" overwrites 2 bytes and appends "llo",
    // while "hello" taking "hi" is cut to 2 and appends nothing.
    usize common = vec_.len();
    if (common != 0) ::std::memcpy(vec_.data(), source.as_ptr(), common);
    vec_.extend_from_slice(source.as_bytes().subspan(common));
}

BoxStr String::into_boxed_str() && {
    // The box receives only a pointer and a length, so capacity must equal length before the block
    // is released.
    vec_.shrink_to_fit();
    usize len, cap;
    u8* p = vec_.leak_raw(len, cap);
    return BoxStr::from_raw(p, len);
}

::std::tuple<u8*, usize, usize> String::into_raw_parts() && {
    usize len, cap;
    u8* p = vec_.leak_raw(len, cap);
    return {p, len, cap};
}

void String::insert_bytes_general(usize idx, ::std::span<const u8> bytes) {
    usize n = bytes.size();
    if (n == 0) return;
    // A view of our own bytes moves with the block and with the tail: insert a copy instead.
    if (in_buffer(bytes.data())) {
        Vec<u8> copy = Vec<u8>::from(bytes);
        // The copy lies outside this buffer, so the nested call cannot take this branch again.
        insert_bytes(idx, copy.as_slice());
        return;
    }
    usize len = vec_.len();
    vec_.reserve(n);
    // Fetched after the reservation, which may have moved the block.
    u8* p = vec_.data();
    // Inserting "cd" at 2 in "abef" first moves "ef" from 2 to 4, opening the gap; memmove is
    // needed because the ranges can overlap.
    if (idx != len) ::std::memmove(p + idx + n, p + idx, len - idx);
    ::std::memcpy(p + idx, bytes.data(), n);
    vec_.set_len(len + n);
}

char32_t String::remove(usize idx, Location loc) {
    ::kelp::str rest = as_str().slice_from(idx, loc);
    if (rest.is_empty()) detail::remove_at_end(loc);
    const u8* p = rest.as_ptr();
    char32_t c = core::str::validations::next_code_point(p);
    // Decoding advanced p past the character, so the distance is its encoded width. Removing at 1
    // from "aéb" gives width 2, moves one byte from 3 to 1 and leaves length 2.
    usize w = static_cast<usize>(p - rest.as_ptr());
    usize len = vec_.len();
    u8* base = vec_.data();
    ::std::memmove(base + idx, base + idx + w, len - idx - w);
    vec_.set_len(len - w);
    return c;
}

Drain String::drain(core::slice::index::Bound start, core::slice::index::Bound end, Location loc) {
    // Resolving the range first rejects reversed or out-of-range bounds before the boundary
    // checks.
    auto [a, b] = core::slice::index::range(start, end, len(), loc);
    if (!is_char_boundary(a)) detail::not_char_boundary("start", loc);
    if (!is_char_boundary(b)) detail::not_char_boundary("end", loc);
    return Drain(*this, a, b);
}

void String::replace_bytes_general(usize a, usize b, ::std::span<const u8> with) {
    if (!with.empty() && in_buffer(with.data())) {
        Vec<u8> copy = Vec<u8>::from(with);
        replace_bytes(a, b, copy.as_slice());
        return;
    }
    usize len = vec_.len(), n = with.size(), removed = b - a;
    // Only the net growth needs room: 5 bytes replacing 2 reserve 3.
    if (n > removed) vec_.reserve(n - removed);
    u8* p = vec_.data();
    // The tail moves before the new bytes are written, since a longer replacement would overwrite
    // it.
    if (n != removed && b != len) ::std::memmove(p + a + n, p + b, len - b);
    if (n != 0) ::std::memcpy(p + a, with.data(), n);
    vec_.set_len(len - removed + n);
}

String String::split_off(usize at, Location loc) {
    if (!is_char_boundary(at)) detail::not_char_boundary("at", loc);
    // The tail is copied out before the length is cut; this string keeps its buffer and capacity.
    String other = String::from(as_str().slice_from(at));
    vec_.set_len(at);
    return other;
}

Result<String, FromUtf16Error> String::from_utf16(::std::span<const u16> units) {
    // One byte per unit is exact for ASCII only; other text can make the string grow, as a single
    // unit may need three bytes.
    String out = with_capacity(units.size());
    auto it = core::char_::decode_utf16(units);
    while (auto item = it.next()) {
        if (item->is_err()) return Err(FromUtf16Error{});
        out.push(item->value());
    }
    return Ok(::std::move(out));
}

String String::from_utf16_lossy(::std::span<const u16> units) {
    String out = with_capacity(units.size());
    auto it = core::char_::decode_utf16(units);
    while (auto item = it.next()) out.push(item->is_ok() ? item->value() : U'\uFFFD');
    return out;
}

}  // namespace kelp::alloc::string

namespace kelp::core::fmt {

Result Debug<::kelp::alloc::string::Drain>::fmt(const ::kelp::alloc::string::Drain& d, Formatter& f) {
    return DebugTuple(f, "Drain").field(d.as_str()).finish();
}
Result Display<::kelp::alloc::string::FromUtf8Error>::fmt(const ::kelp::alloc::string::FromUtf8Error& e, Formatter& f) {
    return Display<Utf8Error>::fmt(e.utf8_error(), f);
}
Result Debug<::kelp::alloc::string::FromUtf8Error>::fmt(const ::kelp::alloc::string::FromUtf8Error& e, Formatter& f) {
    return f.debug_struct("FromUtf8Error").field("bytes", e.as_bytes()).field("error", e.utf8_error()).finish();
}
Result Display<::kelp::alloc::string::FromUtf16Error>::fmt(::kelp::alloc::string::FromUtf16Error, Formatter& f) {
    return f.pad("invalid utf-16: lone surrogate found");
}
Result Debug<::kelp::alloc::string::FromUtf16Error>::fmt(::kelp::alloc::string::FromUtf16Error, Formatter& f) {
    return f.debug_tuple("FromUtf16Error").field(Unit{}).finish();
}

}  // namespace kelp::core::fmt
