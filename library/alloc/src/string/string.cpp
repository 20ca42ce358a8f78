#include "alloc/src/string/string.h"

#include "core/src/char/decode.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/debug.h"
#include "core/src/fmt/fmt.h"
#include "core/src/str/lossy.h"

namespace kelp::alloc::string::detail {

void truncate_not_boundary(Location loc) {
    core::panicking::panic("assertion failed: self.is_char_boundary(new_len)", loc);
}

}  // namespace kelp::alloc::string::detail

namespace kelp::alloc::string {

namespace {
constexpr ::kelp::str REPLACEMENT = "\uFFFD";
}

Result<String, FromUtf8Error> String::from_utf8(Vec<u8> bytes) {
    auto r = core::str::validations::run_utf8_validation(bytes.as_ptr(), bytes.len());
    if (r.is_err()) return Err(FromUtf8Error(::std::move(bytes), r.error()));
    return Ok(String(::std::move(bytes)));
}

borrow::Cow<::kelp::str> String::from_utf8_lossy(::std::span<const u8> bytes) {
    using Cow = borrow::Cow<::kelp::str>;
    auto chunks = core::str::lossy::Utf8Lossy::from_bytes(bytes).chunks();
    auto first = chunks.next();
    if (first.is_none()) return Cow::borrowed("");
    if (first->valid.len() == bytes.size()) return Cow::borrowed(first->valid);
    String out = with_capacity(bytes.size());
    for (auto chunk = ::std::move(first); chunk.is_some(); chunk = chunks.next()) {
        out.push_str(chunk->valid);
        if (!chunk->broken.empty()) out.push_str(REPLACEMENT);
    }
    return Cow::owned(::std::move(out));
}

Result<String, FromUtf16Error> String::from_utf16(::std::span<const u16> units) {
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
