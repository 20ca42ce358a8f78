#include "core/src/fmt/char_count.h"

#include <emmintrin.h>

namespace kelp::core::fmt::detail {

usize count_chars_bytewise(const u8* text, usize len) {
    usize n = 0;
    for (usize i = 0; i < len; ++i) n += static_cast<i8>(text[i]) >= -64;  // not 0x80..0xBF
    return n;
}

usize count_chars(const u8* text, usize len) {
    usize total = 0;
    usize i = 0;
    const __m128i continuation_max = _mm_set1_epi8(-65);  // 0xBF as a signed byte
    while (len - i >= 16) {
        // Per-byte counters of 8 bits hold at most 255 blocks before they must be summed.
        usize blocks = (len - i) / 16;
        if (blocks > 255) blocks = 255;
        __m128i acc = _mm_setzero_si128();
        for (usize b = 0; b < blocks; ++b, i += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            // 0xFF where the byte is not a continuation byte; subtracting it adds one.
            acc = _mm_sub_epi8(acc, _mm_cmpgt_epi8(v, continuation_max));
        }
        __m128i sums = _mm_sad_epu8(acc, _mm_setzero_si128());
        total += static_cast<usize>(_mm_cvtsi128_si64(sums)) +
                 static_cast<usize>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    return total + count_chars_bytewise(text + i, len - i);
}

usize char_offset(const u8* text, usize len, usize n) {
    usize seen = 0;
    for (usize i = 0; i < len; ++i) {
        if (static_cast<i8>(text[i]) >= -64) {
            if (seen == n) return i;
            ++seen;
        }
    }
    return len;
}

}  // namespace kelp::core::fmt::detail
