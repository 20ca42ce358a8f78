#include "core/src/str/validations.h"

#include <cstdint>
#include <cstring>

#include <immintrin.h>

namespace kelp::core::str::validations {

namespace {

constexpr u64 NONASCII_MASK = 0x8080808080808080ull;

inline u64 load_word(const u8* p) {
    u64 w;
    ::std::memcpy(&w, p, sizeof w);
    return w;
}

// Block validation with AVX2 after Keiser and Lemire, "Validating UTF-8 in less than one
// instruction per byte" (2021): three nibble lookups classify every byte pair, two saturating
// subtractions find where third and fourth bytes are due. Error bits of a byte pair:
constexpr u8 TOO_SHORT = 1 << 0;   // lead byte followed by ASCII or another lead
constexpr u8 TOO_LONG = 1 << 1;    // ASCII followed by a continuation byte
constexpr u8 OVERLONG_3 = 1 << 2;  // E0 80..9F
constexpr u8 TOO_LARGE = 1 << 3;   // F4 90..BF, or F5..FF
constexpr u8 SURROGATE = 1 << 4;   // ED A0..BF
constexpr u8 OVERLONG_2 = 1 << 5;  // C0, C1
constexpr u8 TOO_LARGE_1000 = 1 << 6;
constexpr u8 OVERLONG_4 = 1 << 6;  // F0 80..8F
constexpr u8 TWO_CONTS = 1 << 7;   // continuation after continuation (must be a third/fourth byte)
constexpr u8 CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

#define KELP_REPEAT2(...) __VA_ARGS__, __VA_ARGS__
#define KELP_B(x) static_cast<char>(x)

__attribute__((target("avx2"))) inline __m256i prev_bytes(__m256i input, __m256i prev, int n) {
    __m256i joined = _mm256_permute2x128_si256(prev, input, 0x21);
    switch (n) {
        case 1:
            return _mm256_alignr_epi8(input, joined, 15);
        case 2:
            return _mm256_alignr_epi8(input, joined, 14);
        default:
            return _mm256_alignr_epi8(input, joined, 13);
    }
}

// Length of a prefix of v made of whole 32-byte blocks in which no byte pair is invalid. Only a
// character cut off at the end of that prefix may still be incomplete.
__attribute__((target("avx2"))) usize avx2_checked_prefix(const u8* v, usize len) {
    const __m256i byte_1_high = _mm256_setr_epi8(KELP_REPEAT2(
        KELP_B(TOO_LONG), KELP_B(TOO_LONG), KELP_B(TOO_LONG), KELP_B(TOO_LONG), KELP_B(TOO_LONG),
        KELP_B(TOO_LONG), KELP_B(TOO_LONG), KELP_B(TOO_LONG), KELP_B(TWO_CONTS), KELP_B(TWO_CONTS),
        KELP_B(TWO_CONTS), KELP_B(TWO_CONTS), KELP_B(TOO_SHORT | OVERLONG_2), KELP_B(TOO_SHORT),
        KELP_B(TOO_SHORT | OVERLONG_3 | SURROGATE), KELP_B(TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4)));
    const __m256i byte_1_low = _mm256_setr_epi8(KELP_REPEAT2(
        KELP_B(CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4), KELP_B(CARRY | OVERLONG_2), KELP_B(CARRY),
        KELP_B(CARRY), KELP_B(CARRY | TOO_LARGE), KELP_B(CARRY | TOO_LARGE | TOO_LARGE_1000),
        KELP_B(CARRY | TOO_LARGE | TOO_LARGE_1000), KELP_B(CARRY | TOO_LARGE | TOO_LARGE_1000),
        KELP_B(CARRY | TOO_LARGE | TOO_LARGE_1000), KELP_B(CARRY | TOO_LARGE | TOO_LARGE_1000),
        KELP_B(CARRY | TOO_LARGE | TOO_LARGE_1000), KELP_B(CARRY | TOO_LARGE | TOO_LARGE_1000),
        KELP_B(CARRY | TOO_LARGE | TOO_LARGE_1000), KELP_B(CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE),
        KELP_B(CARRY | TOO_LARGE | TOO_LARGE_1000), KELP_B(CARRY | TOO_LARGE | TOO_LARGE_1000)));
    const __m256i byte_2_high = _mm256_setr_epi8(KELP_REPEAT2(
        KELP_B(TOO_SHORT), KELP_B(TOO_SHORT), KELP_B(TOO_SHORT), KELP_B(TOO_SHORT), KELP_B(TOO_SHORT),
        KELP_B(TOO_SHORT), KELP_B(TOO_SHORT), KELP_B(TOO_SHORT),
        KELP_B(TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4),
        KELP_B(TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE),
        KELP_B(TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE),
        KELP_B(TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE), KELP_B(TOO_SHORT),
        KELP_B(TOO_SHORT), KELP_B(TOO_SHORT), KELP_B(TOO_SHORT)));
    // Subtracting these leaves a non-zero byte where a block ends inside a sequence.
    const __m256i incomplete_max = _mm256_setr_epi8(
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        -1, -1, -1, KELP_B(0xF0 - 1), KELP_B(0xE0 - 1), KELP_B(0xC0 - 1));
    const __m256i low_nibble = _mm256_set1_epi8(0x0F);
    const __m256i high_bit = _mm256_set1_epi8(KELP_B(0x80));
    const __m256i third_floor = _mm256_set1_epi8(KELP_B(0xE0 - 0x80));
    const __m256i fourth_floor = _mm256_set1_epi8(KELP_B(0xF0 - 0x80));

    __m256i prev = _mm256_setzero_si256();
    __m256i prev_incomplete = _mm256_setzero_si256();
    usize i = 0;
    for (; len - i >= 32; i += 32) {
        // ASCII runs go 64 bytes at a time.
        while (len - i >= 64 && _mm256_testz_si256(prev_incomplete, prev_incomplete)) {
            __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
            __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i + 32));
            if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) != 0) break;
            prev = b;
            i += 64;
        }
        if (len - i < 32) break;
        __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
        if (_mm256_movemask_epi8(input) == 0) {
            // ASCII: valid unless the previous block left a sequence open.
            if (!_mm256_testz_si256(prev_incomplete, prev_incomplete)) break;
            prev = input;
            continue;
        }
        __m256i prev1 = prev_bytes(input, prev, 1);
        __m256i b1h = _mm256_shuffle_epi8(byte_1_high, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), low_nibble));
        __m256i b1l = _mm256_shuffle_epi8(byte_1_low, _mm256_and_si256(prev1, low_nibble));
        __m256i b2h = _mm256_shuffle_epi8(byte_2_high, _mm256_and_si256(_mm256_srli_epi16(input, 4), low_nibble));
        __m256i special = _mm256_and_si256(_mm256_and_si256(b1h, b1l), b2h);
        __m256i third = _mm256_subs_epu8(prev_bytes(input, prev, 2), third_floor);
        __m256i fourth = _mm256_subs_epu8(prev_bytes(input, prev, 3), fourth_floor);
        __m256i must23 = _mm256_and_si256(_mm256_or_si256(third, fourth), high_bit);
        __m256i error = _mm256_xor_si256(must23, special);
        if (!_mm256_testz_si256(error, error)) break;
        prev_incomplete = _mm256_subs_epu8(input, incomplete_max);
        prev = input;
    }
    return i;
}

#undef KELP_REPEAT2
#undef KELP_B

bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

}  // namespace

Result<Unit, Utf8Error> run_utf8_validation(const u8* v, usize len) {
    usize index = 0;
    if (len >= 64 && has_avx2()) {
        // Skip the blocks proven valid, then resume the byte-wise loop at the start of the last
        // character that begins before the first unproven byte (it may be incomplete), so errors
        // are found and measured by the same code as always.
        usize proven = avx2_checked_prefix(v, len);
        if (proven > 0) {
            index = proven - 1;
            while (index > 0 && utf8_is_cont_byte(v[index])) --index;
        }
    }
    return detail::run_utf8_validation_from(v, len, index);
}

namespace detail {

Result<Unit, Utf8Error> run_utf8_validation_from(const u8* v, usize len, usize index) {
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

}  // namespace detail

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
