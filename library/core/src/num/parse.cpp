#include "core/src/num/parse.h"

#include <array>
#include <cstring>

#include "core/src/fmt/macros.h"
#include "core/src/fmt/num.h"

namespace kelp::core::num {

namespace detail {

void radix_out_of_range(u32 radix, Location loc) {
    panicking::panic_fmt(KELP_FORMAT_ARGS("from_str_radix_int: must lie in the range `[2, 36]` - found {}", radix), loc);
}

namespace {

// Digit value of every byte in the radixes above 10 ('0'-'9', then 'a'/'A' to 'z'/'Z' as 10 to
// 35); 0xFF for bytes that are no digit in any radix.
constexpr ::std::array<u8, 256> DIGIT_VALUES = [] {
    ::std::array<u8, 256> t{};
    for (auto& v : t) v = 0xFF;
    for (u32 c = '0'; c <= '9'; ++c) t[c] = static_cast<u8>(c - '0');
    for (u32 c = 'a'; c <= 'z'; ++c) t[c] = static_cast<u8>(c - 'a' + 10);
    for (u32 c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<u8>(c - 'A' + 10);
    return t;
}();

// For each radix, how many digits of any value cannot overflow T in either direction: the largest
// k with radix^k - 1 <= MAX. Up to that many digits the value is accumulated without checks.
template <class T>
constexpr ::std::array<u8, 37> SAFE_DIGITS = [] {
    ::std::array<u8, 37> t{};
    u128 max = static_cast<u128>(IntTraits<T>::MAX);
    for (u32 radix = 2; radix <= 36; ++radix) {
        // floor((max + 1) / radix) without overflowing max + 1.
        u128 limit = max / radix + ((max % radix) + 1 == radix ? 1 : 0);
        u8 k = 0;
        for (u128 p = 1; p <= limit; p *= radix) {
            ++k;
            if (p > max / radix) break;  // the next power is beyond the limit anyway
        }
        t[radix] = k;
    }
    return t;
}();

// Radix is a constant when R != 0, so that the common decimal case multiplies by a constant.
template <class T, u32 R>
::kelp::Result<T, ParseIntError> parse_digits(const u8* p, const u8* end, bool negative, u32 radix) {
    using U = unsigned_t<T>;
    if constexpr (R != 0) radix = R;
    auto digit = [radix](u8 c) -> u32 {
        if (radix <= 10) return static_cast<u32>(c) - u32{'0'};  // bytes below '0' wrap to huge values
        return DIGIT_VALUES[c];
    };
    usize n = static_cast<usize>(end - p);
    usize safe = SAFE_DIGITS<T>[radix];
    const u8* safe_end = p + (n < safe ? n : safe);
    U magnitude = 0;
    if constexpr (R == 10 && IntTraits<T>::bits >= 32) {
        // Within the safe digits no value can overflow, so a chunk holding a non-digit fails with
        // the same error as the byte-by-byte loop would.
        while (safe_end - p >= 8) {
            u32 chunk;
            if (!eight_digits(p, &chunk)) return ::kelp::Err(ParseIntError(IntErrorKind::InvalidDigit));
            magnitude = static_cast<U>(magnitude * 100000000u + chunk);
            p += 8;
        }
    }
    for (; p < safe_end; ++p) {
        u32 d = digit(*p);
        if (d >= radix) return ::kelp::Err(ParseIntError(IntErrorKind::InvalidDigit));
        magnitude = static_cast<U>(magnitude * radix + d);
    }
    T acc = negative ? static_cast<T>(U{0} - magnitude) : static_cast<T>(magnitude);
    // The remaining digits may overflow: a negative value is built downwards so that MIN parses.
    if (!negative) {
        for (; p < end; ++p) {
            u32 d = digit(*p);
            if (d >= radix) return ::kelp::Err(ParseIntError(IntErrorKind::InvalidDigit));
            if (__builtin_mul_overflow(acc, radix, &acc) || __builtin_add_overflow(acc, d, &acc))
                return ::kelp::Err(ParseIntError(IntErrorKind::PosOverflow));
        }
    } else {
        for (; p < end; ++p) {
            u32 d = digit(*p);
            if (d >= radix) return ::kelp::Err(ParseIntError(IntErrorKind::InvalidDigit));
            if (__builtin_mul_overflow(acc, radix, &acc) || __builtin_sub_overflow(acc, d, &acc))
                return ::kelp::Err(ParseIntError(IntErrorKind::NegOverflow));
        }
    }
    return ::kelp::Ok(acc);
}

}  // namespace

template <Integer T>
::kelp::Result<T, ParseIntError> parse_radix(::kelp::str text, u32 radix) {
    const u8* p = text.as_ptr();
    const u8* end = p + text.len();
    if (p == end) return ::kelp::Err(ParseIntError(IntErrorKind::Empty));
    bool negative = false;
    if (*p == '+' || *p == '-') {
        if (end - p == 1) return ::kelp::Err(ParseIntError(IntErrorKind::InvalidDigit));
        // An unsigned type keeps the '-', which then fails as a digit.
        if (*p == '+') {
            ++p;
        } else if constexpr (IntTraits<T>::is_signed) {
            negative = true;
            ++p;
        }
    }
    if (radix == 10) {
        if constexpr (IntTraits<T>::bits <= 64)
            if (end - p <= 19) {
                ParseOutcome<T> out = parse_short_decimal<T>(p, end, negative);
                if (out.ok) return ::kelp::Ok(out.value);
                return ::kelp::Err(ParseIntError(out.kind));
            }
        return parse_digits<T, 10>(p, end, negative, radix);
    }
    return parse_digits<T, 0>(p, end, negative, radix);
}

#define KELP_NUM_PARSE_RADIX(T) \
    template KELP_API ::kelp::Result<T, ParseIntError> parse_radix<T>(::kelp::str, u32);
KELP_NUM_PARSE_TYPES(KELP_NUM_PARSE_RADIX)
#undef KELP_NUM_PARSE_RADIX

}  // namespace detail

}  // namespace kelp::core::num
