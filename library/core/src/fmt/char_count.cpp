/*
 * Finds a character's byte offset by counting the bytes that start characters, without decoding
 * them.
 */
#include "core/src/fmt/char_count.h"

namespace kelp::core::fmt::detail {

usize char_offset(const u8* text, usize len, usize n) {
    usize seen = 0;
    for (usize i = 0; i < len; ++i) {
        // Continuation bytes 0x80 to 0xBF are -128 to -65 as i8, so they fail this test.
        if (static_cast<i8>(text[i]) >= -64) {
            if (seen == n) return i;
            ++seen;
        }
    }
    return len;
}

}  // namespace kelp::core::fmt::detail
