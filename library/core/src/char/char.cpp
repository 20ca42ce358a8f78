/*
 * Holds the out-of-line parts of character encoding and error formatting. The UTF-16 encoder works
 * out the needed length first and hands a short buffer to a panic helper, so nothing is written to
 * a destination that cannot hold the whole character. The formatting functions render the
 * conversion and decoding errors, and the slice overload wraps raw units in the iterator the
 * decoder pulls from.
 */
#include "core/src/char/char.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/fmt.h"

namespace kelp::core::char_::detail {

void encode_buffer_too_small(bool utf16, usize need, char32_t c, usize have, Location loc) {
    // Fixed buffer: the message is short and the panic path never allocates.
    char buf[96];
    usize n = 0;
    // Stops at the end of buf, so an overlong message would be cut short, not written past the
    // array.
    auto put = [&](::kelp::str s) {
        for (usize i = 0; i < s.len() && n < sizeof buf; ++i) buf[n++] = static_cast<char>(s.byte(i));
    };
    // Division yields the lowest digit first, so digits collect in d and are copied out backwards.
    // The do-while makes zero print as "0", and 20 places fit the largest u64 in base 10.
    auto put_num = [&](u64 v, u32 base) {
        char d[20];
        usize k = 0;
        do {
            d[k++] = "0123456789ABCDEF"[v % base];
            v /= base;
        } while (v != 0);
        while (k > 0 && n < sizeof buf) buf[n++] = d[--k];
    };
    put(utf16 ? ::kelp::str("encode_utf16: need ") : ::kelp::str("encode_utf8: need "));
    put_num(need, 10);
    put(utf16 ? ::kelp::str(" units to encode U+") : ::kelp::str(" bytes to encode U+"));
    put_num(static_cast<u32>(c), 16);
    put(", but the buffer has ");
    put_num(have, 10);
    ::kelp::str text = ::kelp::str::from_utf8_unchecked(buf, n);
    core::panicking::detail::panic_fragments(&text, 1, loc);
}

}  // namespace kelp::core::char_::detail

namespace kelp::core::char_ {

::std::span<u16> encode_utf16(char32_t c, ::std::span<u16> dst, Location loc) {
    u32 v = static_cast<u32>(c);
    usize need = len_utf16(c);
    if (KELP_UNLIKELY(dst.size() < need)) detail::encode_buffer_too_small(true, need, c, dst.size(), loc);
    if (need == 1) {
        dst[0] = static_cast<u16>(v);
    } else {
        // U+1F600 leaves 0xF600 here, which splits into 0x3D and 0x200 and gives D83D DE00.
        v -= 0x10000;
        dst[0] = static_cast<u16>(0xD800 | (v >> 10));
        dst[1] = static_cast<u16>(0xDC00 | (v & 0x3FF));
    }
    return dst.first(need);
}

}  // namespace kelp::core::char_

namespace kelp::core::fmt {

Result Display<core::char_::CharTryFromError>::fmt(core::char_::CharTryFromError e, Formatter& f) {
    return f.pad(e.description());
}
Result Debug<core::char_::CharTryFromError>::fmt(core::char_::CharTryFromError, Formatter& f) {
    return f.debug_tuple("CharTryFromError").field(Unit{}).finish();
}
Result Display<core::char_::decode::DecodeUtf16Error>::fmt(core::char_::decode::DecodeUtf16Error e, Formatter& f) {
    return KELP_WRITE(f, "unpaired surrogate found: {:x}", e.unpaired_surrogate());
}
Result Debug<core::char_::decode::DecodeUtf16Error>::fmt(core::char_::decode::DecodeUtf16Error e, Formatter& f) {
    return f.debug_struct("DecodeUtf16Error").field("code", e.unpaired_surrogate()).finish();
}

}  // namespace kelp::core::fmt

namespace kelp::core::char_::decode {
// The decoder keeps pointers into units, so the underlying array must outlive it.
DecodeUtf16<Utf16Units> decode_utf16(::std::span<const u16> units) { return DecodeUtf16<Utf16Units>(Utf16Units(units)); }
}  // namespace kelp::core::char_::decode
