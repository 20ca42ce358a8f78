#include "core/src/str/validations.h"
#include "core/src/sync/atomic.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelp::core::str::validations {

namespace {

constexpr u64 NONASCII_MASK = 0x8080808080808080ull;

inline u64 load_word(const u8* p) {
    u64 w;
    ::std::memcpy(&w, p, sizeof w);
    return w;
}

#if defined(__x86_64__)

// Block validation after Keiser and Lemire, "Validating UTF-8 in less than one instruction per
// byte" (2021): three nibble lookups classify every byte pair, two saturating subtractions find
// where third and fourth bytes are due. Error bits of a byte pair:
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

// Indexed by the high nibble of the previous byte, its low nibble, and the high nibble of the byte.
alignas(16) constexpr u8 BYTE_1_HIGH[16] = {
    TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG,
    TWO_CONTS, TWO_CONTS, TWO_CONTS, TWO_CONTS,
    TOO_SHORT | OVERLONG_2, TOO_SHORT, TOO_SHORT | OVERLONG_3 | SURROGATE,
    TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4,
};
alignas(16) constexpr u8 BYTE_1_LOW[16] = {
    CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4, CARRY | OVERLONG_2, CARRY, CARRY, CARRY | TOO_LARGE,
    CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE, CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
};
alignas(16) constexpr u8 BYTE_2_HIGH[16] = {
    TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,
    TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,
};

// The tables repeated for every 128-bit lane of the widest vector, loaded whole.
struct LaneTables {
    alignas(64) u8 byte_1_high[64];
    alignas(64) u8 byte_1_low[64];
    alignas(64) u8 byte_2_high[64];
};
constexpr LaneTables LANE_TABLES = [] {
    LaneTables t{};
    for (usize i = 0; i < 64; ++i) {
        t.byte_1_high[i] = BYTE_1_HIGH[i % 16];
        t.byte_1_low[i] = BYTE_1_LOW[i % 16];
        t.byte_2_high[i] = BYTE_2_HIGH[i % 16];
    }
    return t;
}();

// Error bits are accumulated over a chunk of blocks and tested once per chunk, so that the loop
// has no branch on the data but the whole-ASCII test; a flagged chunk is left to the byte-wise
// loop, which finds and measures the error exactly.
constexpr usize BLOCK = 64;
constexpr usize CHUNK = 4 * BLOCK;

#define KELP_AVX2 __attribute__((target("avx2")))
#define KELP_AVX512 __attribute__((target("avx512f,avx512bw")))

struct Avx2State {
    __m256i b1h, b1l, b2h, incomplete_max, low_nibble, high_bit, third_floor, fourth_floor;
    __m256i prev, prev_incomplete;
};

// input shifted by n bytes towards the end, the first n bytes taken from the end of prev.
template <int N>
KELP_AVX2 inline __m256i prev_bytes(__m256i input, __m256i prev) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(prev, input, 0x21), 16 - N);
}

KELP_AVX2 inline __m256i avx2_errors(Avx2State& s, __m256i input) {
    __m256i prev1 = prev_bytes<1>(input, s.prev);
    __m256i b1h = _mm256_shuffle_epi8(s.b1h, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), s.low_nibble));
    __m256i b1l = _mm256_shuffle_epi8(s.b1l, _mm256_and_si256(prev1, s.low_nibble));
    __m256i b2h = _mm256_shuffle_epi8(s.b2h, _mm256_and_si256(_mm256_srli_epi16(input, 4), s.low_nibble));
    __m256i special = _mm256_and_si256(_mm256_and_si256(b1h, b1l), b2h);
    __m256i third = _mm256_subs_epu8(prev_bytes<2>(input, s.prev), s.third_floor);
    __m256i fourth = _mm256_subs_epu8(prev_bytes<3>(input, s.prev), s.fourth_floor);
    __m256i must23 = _mm256_and_si256(_mm256_or_si256(third, fourth), s.high_bit);
    s.prev_incomplete = _mm256_subs_epu8(input, s.incomplete_max);
    s.prev = input;
    return _mm256_xor_si256(must23, special);
}

// One 64-byte block as two halves; a block of ASCII only needs the previous one complete.
KELP_AVX2 inline __m256i avx2_block(Avx2State& s, const u8* p) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
        __m256i e = s.prev_incomplete;
        s.prev = b;
        s.prev_incomplete = _mm256_setzero_si256();
        return e;
    }
    __m256i e = avx2_errors(s, a);
    return _mm256_or_si256(e, avx2_errors(s, b));
}

// Length of a prefix of v, a whole number of blocks, in which no byte pair is invalid. Only a
// character cut off at the end of that prefix may still be incomplete.
KELP_AVX2 inline __m256i table256(const u8 (&t)[64]) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(t)); }

KELP_AVX2 usize avx2_valid_prefix(const u8* v, usize len) {
    Avx2State s;
    s.b1h = table256(LANE_TABLES.byte_1_high);
    s.b1l = table256(LANE_TABLES.byte_1_low);
    s.b2h = table256(LANE_TABLES.byte_2_high);
    // Subtracting these leaves a non-zero byte where a block ends inside a sequence.
    s.incomplete_max = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                                        static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
    s.low_nibble = _mm256_set1_epi8(0x0F);
    s.high_bit = _mm256_set1_epi8(static_cast<char>(0x80));
    s.third_floor = _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80));
    s.fourth_floor = _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80));
    s.prev = _mm256_setzero_si256();
    s.prev_incomplete = _mm256_setzero_si256();
    usize i = 0;
    for (; len - i >= CHUNK; i += CHUNK) {
        __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i + CHUNK - 32));
        __m256i any = last;
        for (usize k = 0; k < CHUNK - 32; k += 32)
            any = _mm256_or_si256(any, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i + k)));
        if (_mm256_movemask_epi8(any) == 0) {
            if (!_mm256_testz_si256(s.prev_incomplete, s.prev_incomplete)) return i;
            s.prev = last;
            continue;
        }
        __m256i e = avx2_block(s, v + i);
        e = _mm256_or_si256(e, avx2_block(s, v + i + BLOCK));
        e = _mm256_or_si256(e, avx2_block(s, v + i + 2 * BLOCK));
        e = _mm256_or_si256(e, avx2_block(s, v + i + 3 * BLOCK));
        if (!_mm256_testz_si256(e, e)) return i;
    }
    for (; len - i >= BLOCK; i += BLOCK) {
        __m256i e = avx2_block(s, v + i);
        if (!_mm256_testz_si256(e, e)) return i;
    }
    return i;
}

struct Avx512State {
    __m512i b1h, b1l, b2h, incomplete_max, low_nibble, high_bit, third_floor, fourth_floor, lane_before;
    __m512i prev, prev_incomplete;
};

template <int N>
KELP_AVX512 inline __m512i prev_bytes(__m512i input, __m512i prev, __m512i lane_before) {
    // Each 128-bit lane of `joined` is the lane before the same lane of input.
    __m512i joined = _mm512_permutex2var_epi64(prev, lane_before, input);
    return _mm512_alignr_epi8(input, joined, 16 - N);
}

KELP_AVX512 inline __m512i avx512_block(Avx512State& s, const u8* p) {
    __m512i input = _mm512_loadu_si512(p);
    if (_mm512_movepi8_mask(input) == 0) {
        __m512i e = s.prev_incomplete;
        s.prev = input;
        s.prev_incomplete = _mm512_setzero_si512();
        return e;
    }
    __m512i prev1 = prev_bytes<1>(input, s.prev, s.lane_before);
    __m512i b1h = _mm512_shuffle_epi8(s.b1h, _mm512_and_si512(_mm512_srli_epi16(prev1, 4), s.low_nibble));
    __m512i b1l = _mm512_shuffle_epi8(s.b1l, _mm512_and_si512(prev1, s.low_nibble));
    __m512i b2h = _mm512_shuffle_epi8(s.b2h, _mm512_and_si512(_mm512_srli_epi16(input, 4), s.low_nibble));
    __m512i special = _mm512_and_si512(_mm512_and_si512(b1h, b1l), b2h);
    __m512i third = _mm512_subs_epu8(prev_bytes<2>(input, s.prev, s.lane_before), s.third_floor);
    __m512i fourth = _mm512_subs_epu8(prev_bytes<3>(input, s.prev, s.lane_before), s.fourth_floor);
    __m512i must23 = _mm512_and_si512(_mm512_or_si512(third, fourth), s.high_bit);
    s.prev_incomplete = _mm512_subs_epu8(input, s.incomplete_max);
    s.prev = input;
    return _mm512_xor_si512(must23, special);
}

KELP_AVX512 inline __m512i table512(const u8 (&t)[64]) { return _mm512_load_si512(t); }

KELP_AVX512 usize avx512_valid_prefix(const u8* v, usize len) {
    Avx512State s;
    s.b1h = table512(LANE_TABLES.byte_1_high);
    s.b1l = table512(LANE_TABLES.byte_1_low);
    s.b2h = table512(LANE_TABLES.byte_2_high);
    alignas(64) u8 incomplete_max[64];
    ::std::memset(incomplete_max, 0xFF, sizeof incomplete_max);
    incomplete_max[61] = 0xF0 - 1;
    incomplete_max[62] = 0xE0 - 1;
    incomplete_max[63] = 0xC0 - 1;
    s.incomplete_max = _mm512_load_si512(incomplete_max);
    s.low_nibble = _mm512_set1_epi8(0x0F);
    s.high_bit = _mm512_set1_epi8(static_cast<char>(0x80));
    s.third_floor = _mm512_set1_epi8(static_cast<char>(0xE0 - 0x80));
    s.fourth_floor = _mm512_set1_epi8(static_cast<char>(0xF0 - 0x80));
    // Quadwords 6 and 7 of prev, then 0 to 5 of input.
    s.lane_before = _mm512_setr_epi64(6, 7, 8, 9, 10, 11, 12, 13);
    s.prev = _mm512_setzero_si512();
    s.prev_incomplete = _mm512_setzero_si512();
    usize i = 0;
    for (; len - i >= CHUNK; i += CHUNK) {
        // A chunk of ASCII in one test, the common case of markup and code.
        __m512i last = _mm512_loadu_si512(v + i + 3 * BLOCK);
        __m512i any = _mm512_or_si512(_mm512_or_si512(_mm512_loadu_si512(v + i), _mm512_loadu_si512(v + i + BLOCK)),
                                      _mm512_or_si512(_mm512_loadu_si512(v + i + 2 * BLOCK), last));
        if (_mm512_movepi8_mask(any) == 0) {
            if (_mm512_test_epi8_mask(s.prev_incomplete, s.prev_incomplete) != 0) return i;
            s.prev = last;
            continue;
        }
        __m512i e = avx512_block(s, v + i);
        e = _mm512_or_si512(e, avx512_block(s, v + i + BLOCK));
        e = _mm512_or_si512(e, avx512_block(s, v + i + 2 * BLOCK));
        e = _mm512_or_si512(e, avx512_block(s, v + i + 3 * BLOCK));
        if (_mm512_test_epi8_mask(e, e) != 0) return i;
    }
    for (; len - i >= BLOCK; i += BLOCK) {
        __m512i e = avx512_block(s, v + i);
        if (_mm512_test_epi8_mask(e, e) != 0) return i;
    }
    return i;
}

#undef KELP_AVX2
#undef KELP_AVX512

#endif  // __x86_64__

// The kernel chosen for this processor, plus one; 0 until the first validation asks.
constinit core::sync::atomic::Atomic<u8> CHOSEN_KERNEL{0};

detail::Kernel chosen_kernel() {
    u8 k = CHOSEN_KERNEL.load(core::sync::atomic::Ordering::Relaxed);
    if (k == 0) [[unlikely]] {
        detail::Kernel best = detail::Kernel::Portable;
        if (detail::kernel_supported(detail::Kernel::Avx512)) best = detail::Kernel::Avx512;
        else if (detail::kernel_supported(detail::Kernel::Avx2)) best = detail::Kernel::Avx2;
        k = static_cast<u8>(static_cast<u8>(best) + 1);
        CHOSEN_KERNEL.store(k, core::sync::atomic::Ordering::Relaxed);
    }
    return static_cast<detail::Kernel>(k - 1);
}

}  // namespace

Result<Unit, Utf8Error> run_utf8_validation(const u8* v, usize len) {
    return detail::run_utf8_validation_with(chosen_kernel(), v, len);
}

namespace detail {

bool kernel_supported(Kernel k) {
#if defined(__x86_64__)
    switch (k) {
        case Kernel::Portable:
            return true;
        case Kernel::Avx2:
            return __builtin_cpu_supports("avx2");
        case Kernel::Avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }
    return false;
#else
    return k == Kernel::Portable;
#endif
}

Result<Unit, Utf8Error> run_utf8_validation_with(Kernel k, const u8* v, usize len) {
    usize proven = 0;
#if defined(__x86_64__)
    if (k == Kernel::Avx512) proven = avx512_valid_prefix(v, len);
    else if (k == Kernel::Avx2) proven = avx2_valid_prefix(v, len);
#endif
    // Resume the byte-wise loop at the start of the last character that begins before the first
    // unproven byte (it may be incomplete), so errors are found and measured by the same code as
    // always.
    usize index = 0;
    if (proven > 0) {
        index = proven - 1;
        while (index > 0 && utf8_is_cont_byte(v[index])) --index;
    }
    return run_utf8_validation_from(v, len, index);
}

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

usize count_chars(const u8* bytes, usize len) {
    usize total = 0;
    usize i = 0;
#if defined(__x86_64__)
    const __m128i continuation_max = _mm_set1_epi8(-65);  // 0xBF as a signed byte
    while (len - i >= 16) {
        // Per-byte counters of 8 bits hold at most 255 blocks before they must be summed.
        usize blocks = (len - i) / 16;
        if (blocks > 255) blocks = 255;
        __m128i acc = _mm_setzero_si128();
        for (usize b = 0; b < blocks; ++b, i += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            // 0xFF where the byte is not a continuation byte; subtracting it adds one.
            acc = _mm_sub_epi8(acc, _mm_cmpgt_epi8(v, continuation_max));
        }
        __m128i sums = _mm_sad_epu8(acc, _mm_setzero_si128());
        total += static_cast<usize>(_mm_cvtsi128_si64(sums)) +
                 static_cast<usize>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    // Continuation bytes (10xxxxxx: bit 7 set, bit 6 clear) eight at a time.
    usize cont = 0, rest = len - i;
    for (; len - i >= sizeof(u64); i += sizeof(u64)) {
        u64 w = load_word(bytes + i);
        cont += static_cast<usize>(__builtin_popcountll(w & ~(w << 1) & NONASCII_MASK));
    }
    for (; i < len; ++i) cont += utf8_is_cont_byte(bytes[i]);
    return total + rest - cont;
}

TruncatedPrefix truncate_to_char_boundary(::kelp::str text, usize max) {
    if (max >= text.len()) return {false, text};
    while (max > 0 && utf8_is_cont_byte(text.byte(max))) --max;
    return {true, ::kelp::str::from_utf8_unchecked(text.data(), max)};
}

}  // namespace kelp::core::str::validations
