#include "core/src/str/lossy.h"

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
