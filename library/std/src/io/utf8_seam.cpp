/*
 * Validates UTF-8 in one forward pass and builds text only from bytes that pass.
 */
#include "std/src/io/utf8_seam.h"

#include "core/src/panicking/panicking.h"

namespace kelp::std::io::detail {

bool is_utf8(::std::span<const u8> bytes) {
    const u8* s = bytes.data();
    usize n = bytes.size(), i = 0;
    while (i < n) {
        u8 b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        usize w = (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
        if (w == 0 || i + w > n) return false;
        // Keeps the lead byte's payload bits: for width 3 the mask is 0x7F >> 3 = 0x0F.
        u32 cp = b & (0x7Fu >> w);
        for (usize k = 1; k < w; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // E0 80 80 decodes to 0, overlong at width 3; ED A0 80 gives 0xD800, a surrogate.
        if ((w == 3 && cp < 0x800) || (w == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += w;
    }
    return true;
}

::kelp::str str_from_utf8_or_panic(::std::span<const u8> bytes) {
    if (!is_utf8(bytes)) core::panicking::panic("called `Result::unwrap()` on an `Err` value");
    // Does no checking itself, so it must stay behind the test above.
    return ::kelp::str::from_utf8_unchecked(bytes.data(), bytes.size());
}

}  // namespace kelp::std::io::detail
