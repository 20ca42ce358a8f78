#include "core/src/str/lossy.h"

#include "core/src/char/encode.h"
#include "core/src/char/escape.h"
#include "core/src/fmt/fmt.h"

namespace kelp::core::str::lossy {

Option<Utf8LossyChunk> Utf8LossyChunksIter::next() {
    if (source_.empty()) return {};
    const u8* src = source_.data();
    usize len = source_.size();
    // A byte past the end reads as 0, which is never a continuation byte, so a cut-off sequence
    // fails like any other.
    auto safe_get = [&](usize i) -> u8 { return i < len ? src[i] : 0; };
    usize i = 0;
    while (i < len) {
        usize start = i;
        u8 byte = src[i++];
        if (byte < 0x80) continue;
        bool ok = true;
        switch (validations::UTF8_CHAR_WIDTH[byte]) {
            case 2:
                ok = validations::utf8_is_cont_byte(safe_get(i));
                if (ok) ++i;
                break;
            case 3: {
                u8 second = safe_get(i);
                ok = byte == 0xE0   ? (second >= 0xA0 && second <= 0xBF)
                     : byte == 0xED ? (second >= 0x80 && second <= 0x9F)
                                    : validations::utf8_is_cont_byte(second);
                if (!ok) break;
                ++i;
                ok = validations::utf8_is_cont_byte(safe_get(i));
                if (ok) ++i;
                break;
            }
            case 4: {
                u8 second = safe_get(i);
                ok = byte == 0xF0   ? (second >= 0x90 && second <= 0xBF)
                     : byte == 0xF4 ? (second >= 0x80 && second <= 0x8F)
                                    : validations::utf8_is_cont_byte(second);
                if (!ok) break;
                ++i;
                for (int k = 0; k < 2 && ok; ++k) {
                    ok = validations::utf8_is_cont_byte(safe_get(i));
                    if (ok) ++i;
                }
                break;
            }
            default:
                ok = false;
        }
        if (!ok) {
            Utf8LossyChunk chunk{::kelp::str::from_utf8_unchecked(src, start), source_.subspan(start, i - start)};
            source_ = source_.subspan(i);
            return chunk;
        }
    }
    Utf8LossyChunk chunk{::kelp::str::from_utf8_unchecked(src, len), {}};
    source_ = {};
    return chunk;
}

}  // namespace kelp::core::str::lossy

namespace kelp::core::fmt {

using core::str::lossy::Utf8Lossy;

Result Display<Utf8Lossy>::fmt(const Utf8Lossy& v, Formatter& f) {
    if (v.bytes().empty()) return f.pad("");
    auto chunks = v.chunks();
    while (auto chunk = chunks.next()) {
        if (chunk->valid.len() == v.bytes().size()) {
            KELP_ASSERT(chunk->broken.empty());
            return f.pad(chunk->valid);
        }
        KELP_TRY(f.write_str(chunk->valid));
        if (!chunk->broken.empty()) KELP_TRY(f.write_char(U'\uFFFD'));
    }
    return Ok();
}

Result Debug<Utf8Lossy>::fmt(const Utf8Lossy& v, Formatter& f) {
    KELP_TRY(f.write_char(U'"'));
    auto chunks = v.chunks();
    while (auto chunk = chunks.next()) {
        ::kelp::str valid = chunk->valid;
        // Unescaped characters go out as runs of the text; only escapes are written piecewise.
        usize from = 0;
        auto it = valid.char_indices();
        while (auto item = it.next()) {
            auto [at, c] = *item;
            auto esc = char_::escape_debug(c);
            if (esc.len() == 1) continue;
            KELP_TRY(f.write_str(::kelp::str::from_utf8_unchecked(valid.data() + from, at - from)));
            while (auto e = esc.next()) KELP_TRY(f.write_char(*e));
            from = at + char_::len_utf8(c);
        }
        KELP_TRY(f.write_str(::kelp::str::from_utf8_unchecked(valid.data() + from, valid.len() - from)));
        for (u8 b : chunk->broken) {
            const char hex[] = {'\\', 'x', "0123456789abcdef"[b >> 4], "0123456789abcdef"[b & 15]};
            KELP_TRY(f.write_str(::kelp::str::from_utf8_unchecked(hex, sizeof hex)));
        }
    }
    return f.write_char(U'"');
}

}  // namespace kelp::core::fmt
