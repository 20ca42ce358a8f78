#include "core/src/str/validations.h"

#include <cstdint>
#include <cstring>

namespace kelp::core::str::validations {

namespace {

constexpr u64 NONASCII_MASK = 0x8080808080808080ull;

inline u64 load_word(const u8* p) {
    u64 w;
    ::std::memcpy(&w, p, sizeof w);
    return w;
}

}  // namespace

Result<Unit, Utf8Error> run_utf8_validation(const u8* v, usize len) {
    usize index = 0;
    constexpr usize BLOCK = 2 * sizeof(u64);
    // The last index at which a whole 16-byte block still fits.
    usize blocks_end = len >= BLOCK - 1 ? len - (BLOCK - 1) : 0;
    // Bytes from v to the next 8-byte boundary; the block skip only starts on a boundary so that
    // both loads are aligned.
    usize align = static_cast<usize>(-reinterpret_cast<::std::uintptr_t>(v)) & (sizeof(u64) - 1);

    while (index < len) {
        usize old_offset = index;
        u8 first = v[index];
        if (first >= 0x80) {
            // Fetches the following byte, or reports the sequence as cut off by the end.
#define KELP_UTF8_NEXT()                                                         \
    ({                                                                           \
        if (++index >= len) return Err(Utf8Error(old_offset, Option<u8>()));     \
        v[index];                                                                \
    })
#define KELP_UTF8_FAIL(n) return Err(Utf8Error(old_offset, Option<u8>(u8{n})))
            switch (UTF8_CHAR_WIDTH[first]) {
                case 2:
                    if (!utf8_is_cont_byte(KELP_UTF8_NEXT())) KELP_UTF8_FAIL(1);
                    break;
                case 3: {
                    u8 second = KELP_UTF8_NEXT();
                    bool ok = first == 0xE0   ? (second >= 0xA0 && second <= 0xBF)
                              : first == 0xED ? (second >= 0x80 && second <= 0x9F)
                                              : utf8_is_cont_byte(second);
                    if (!ok) KELP_UTF8_FAIL(1);
                    if (!utf8_is_cont_byte(KELP_UTF8_NEXT())) KELP_UTF8_FAIL(2);
                    break;
                }
                case 4: {
                    u8 second = KELP_UTF8_NEXT();
                    bool ok = first == 0xF0   ? (second >= 0x90 && second <= 0xBF)
                              : first == 0xF4 ? (second >= 0x80 && second <= 0x8F)
                                              : utf8_is_cont_byte(second);
                    if (!ok) KELP_UTF8_FAIL(1);
                    if (!utf8_is_cont_byte(KELP_UTF8_NEXT())) KELP_UTF8_FAIL(2);
                    if (!utf8_is_cont_byte(KELP_UTF8_NEXT())) KELP_UTF8_FAIL(3);
                    break;
                }
                default:
                    KELP_UTF8_FAIL(1);
            }
#undef KELP_UTF8_NEXT
#undef KELP_UTF8_FAIL
            ++index;
        } else if (((align - index) & (sizeof(u64) - 1)) == 0) {
            // Aligned ASCII: skip two words at a time while neither has a high bit set.
            while (index < blocks_end) {
                u64 a = load_word(v + index);
                u64 b = load_word(v + index + sizeof(u64));
                if ((a | b) & NONASCII_MASK) break;
                index += BLOCK;
            }
            while (index < len && v[index] < 0x80) ++index;
        } else {
            ++index;
        }
    }
    return Ok();
}

usize char_count_general_case(const u8* bytes, usize len) {
    // Counts continuation bytes (10xxxxxx) eight at a time: bit 7 set and bit 6 clear.
    usize cont = 0;
    usize i = 0;
    for (; i + sizeof(u64) <= len; i += sizeof(u64)) {
        u64 w = load_word(bytes + i);
        cont += static_cast<usize>(__builtin_popcountll(w & ~(w << 1) & NONASCII_MASK));
    }
    for (; i < len; ++i) cont += utf8_is_cont_byte(bytes[i]);
    return len - cont;
}

TruncatedPrefix truncate_to_char_boundary(::kelp::str text, usize max) {
    if (max >= text.len()) return {false, text};
    while (max > 0 && utf8_is_cont_byte(text.byte(max))) --max;
    return {true, ::kelp::str::from_utf8_unchecked(text.data(), max)};
}

}  // namespace kelp::core::str::validations
