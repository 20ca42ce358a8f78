// Text forms of the integer types: decimal (`{}`), binary, octal and hexadecimal (`{:b}` `{:o}`
// `{:x}` `{:X}`), the debug form (`{:?}`, `{:x?}`, `{:X?}`) and the exponential forms (`{:e}`
// `{:E}`), for every width, plus the non-zero integers. Nothing here allocates.
#pragma once

#include <array>
#include <span>

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/num/int_traits.h"
#include "core/src/num/nonzero.h"

namespace kelp::core::fmt {

namespace num {

// "00", "01", ..., "99": entry k is bytes 2k (tens digit) and 2k + 1 (units digit).
inline constexpr ::std::array<char, 200> DEC_DIGITS_LUT = [] {
    ::std::array<char, 200> t{};
    for (usize k = 0; k < 100; ++k) {
        t[2 * k] = static_cast<char>('0' + k / 10);
        t[2 * k + 1] = static_cast<char>('0' + k % 10);
    }
    return t;
}();

// Writes the decimal digits of v (no sign, no padding) so that they end at `end` and returns where
// they begin: 20 bytes suffice for a u64, 39 for a u128. The one digit writer of the paths that
// cannot run a formatter (panic start, the out-of-memory report, fixed message buffers) and of
// short numeric pieces of a formatted number.
template <class U>
    requires(static_cast<U>(-1) > static_cast<U>(0))
constexpr char* write_decimal(U v, char* end) {
    do {
        *--end = static_cast<char>('0' + static_cast<unsigned>(v % 10));
        v /= 10;
    } while (v != 0);
    return end;
}

// The integer interface of the generic code; a signed value converts with sign extension.
template <core::num::detail::Integer T>
struct DisplayInt {
    static constexpr T zero() { return T{0}; }
    static constexpr T from_u8(u8 v) { return static_cast<T>(v); }
    static constexpr u8 to_u8(T v) { return static_cast<u8>(v); }
    static constexpr u16 to_u16(T v) { return static_cast<u16>(v); }
    static constexpr u32 to_u32(T v) { return static_cast<u32>(v); }
    static constexpr u64 to_u64(T v) { return static_cast<u64>(v); }
    static constexpr u128 to_u128(T v) { return static_cast<u128>(v); }
};

// Decimal digits of `magnitude` through `pad_integral(is_nonnegative, "", digits)`: the display
// form of every type of up to 64 bits.
KELP_API Result fmt_u64(u64 magnitude, bool is_nonnegative, Formatter& f);
// The same for 128-bit magnitudes, dividing by 10^19 through a fixed reciprocal.
KELP_API Result fmt_u128(u128 magnitude, bool is_nonnegative, Formatter& f);

// Writes the decimal digits of `n` (at least one, no leading zeros) to end just before `*curr` in
// `buf`, and moves `*curr` back by their number. Panics with "assertion failed: *curr > 19" unless
// there is room for 20 digits.
KELP_API void parse_u64_into(u64 n, ::std::span<u8, 39> buf, usize* curr, Location loc = Location::caller());

// The four radixes of the radix forms. The prefix is written only with the alternate flag.
struct Binary {
    static constexpr u8 BASE = 2;
    static constexpr ::kelp::str PREFIX = "0b";
};
struct Octal {
    static constexpr u8 BASE = 8;
    static constexpr ::kelp::str PREFIX = "0o";
};
struct LowerHex {
    static constexpr u8 BASE = 16;
    static constexpr ::kelp::str PREFIX = "0x";
};
struct UpperHex {
    static constexpr u8 BASE = 16;
    static constexpr ::kelp::str PREFIX = "0x";  // the upper-case form keeps a lower-case 'x'
};

// The radix forms over one of the radixes above.
template <class Radix>
struct KELP_API GenericRadix {
    // The ASCII digit of the value `x`; panics with "number not in the range 0..={BASE - 1}: {x}"
    // when x >= BASE.
    static u8 digit(u8 x, Location loc = Location::caller());
    // The digits of `x` (no sign: callers pass signed values as their unsigned bit pattern)
    // through `pad_integral(true, PREFIX, digits)`.
    static Result fmt_int(u64 x, Formatter& f);
    static Result fmt_int(u128 x, Formatter& f);
};
extern template struct KELP_API GenericRadix<Binary>;
extern template struct KELP_API GenericRadix<Octal>;
extern template struct KELP_API GenericRadix<LowerHex>;
extern template struct KELP_API GenericRadix<UpperHex>;

namespace imp {
// The exponential form of a magnitude of up to 64 bits ("1.234e3", "-5E0"): trailing zeros are
// dropped, a precision rounds (half up on the last dropped digit) or appends zeros; sign, mantissa
// and exponent go through `pad_formatted_parts`.
KELP_API Result exp_u64(u64 magnitude, bool is_nonnegative, bool upper, Formatter& f);
}  // namespace imp
// The same for 128-bit magnitudes.
KELP_API Result exp_u128(u128 magnitude, bool is_nonnegative, bool upper, Formatter& f);

namespace detail {
template <class T>
constexpr bool is_nonnegative(T v) {
    if constexpr (core::num::detail::IntTraits<T>::is_signed) return v >= 0;
    else return true;
}
// The magnitude of v in 64 (or 128) bits: the two's-complement negation of the sign-extended
// pattern for negative values, so that MIN keeps its full magnitude.
template <class T>
constexpr auto magnitude(T v) {
    if constexpr (sizeof(T) > 8) {
        u128 m = DisplayInt<T>::to_u128(v);
        return is_nonnegative(v) ? m : ~m + 1;
    } else {
        u64 m = DisplayInt<T>::to_u64(v);
        return is_nonnegative(v) ? m : ~m + 1;
    }
}
// The decimal digits of n, ending just before `end`; returns where they start. U is u32 for types
// of up to 32 bits, whose divisions by constants are cheaper, else u64.
template <class U>
[[gnu::always_inline]] inline char* render_decimal(U n, char* end) {
    const char* lut = DEC_DIGITS_LUT.data();
    // Four digits of m < 10000 (leading zeros included) in one store rather than two.
    auto four = [lut](u32 m, char* at) {
        u32 hi = m / 100;
        u16 a;
        u16 b;
        __builtin_memcpy(&a, lut + 2 * hi, 2);
        __builtin_memcpy(&b, lut + 2 * (m - 100 * hi), 2);
        u32 word = u32{a} | u32{b} << 16;
        __builtin_memcpy(at, &word, 4);
    };
    // Small numbers, the common ones, fall through to the last four digits.
    if (KELP_UNLIKELY(n >= 10000)) {
        do {
            U q = n / 10000;
            end -= 4;
            four(static_cast<u32>(n - q * 10000), end);
            n = q;
        } while (n >= 10000);
    }
    // The last one to four digits in 32 bits, whose divisions by constants are cheaper: the first
    // digit alone if their number is odd, then pairs.
    u32 m = static_cast<u32>(n);
    if (m >= 100) {
        u32 q = m / 100;
        end -= 2;
        __builtin_memcpy(end, lut + 2 * (m - 100 * q), 2);
        m = q;
    }
    if (m < 10) {
        *--end = static_cast<char>('0' + m);
    } else {
        end -= 2;
        __builtin_memcpy(end, lut + 2 * m, 2);
    }
    return end;
}
// The unsigned bit pattern of v, zero-extended to 64 (or 128) bits.
template <class T>
constexpr auto bit_pattern(T v) {
    using U = core::num::detail::unsigned_t<T>;
    if constexpr (sizeof(T) > 8) return static_cast<u128>(static_cast<U>(v));
    else return static_cast<u64>(static_cast<U>(v));
}
}  // namespace detail

}  // namespace num

template <core::num::detail::Integer T>
struct Display<T> {
    // Kept inline: a call per value would cost more than the digits of a small one.
    [[gnu::always_inline]] static Result fmt(const T& v, Formatter& f) {
        if constexpr (sizeof(T) > 8) {
            return num::fmt_u128(num::detail::magnitude(v), num::detail::is_nonnegative(v), f);
        } else {
            // Without a width or a '+' there is nothing to pad: render here and write once, the
            // text `fmt_u64` would write, without a call into the library per value.
            if (KELP_LIKELY(f.width().is_none() && !f.sign_plus())) {
                char buf[24];
                char* end = buf + sizeof buf;
                u64 m = num::detail::magnitude(v);
                char* p = sizeof(T) <= 4 ? num::detail::render_decimal(static_cast<u32>(m), end)
                                         : num::detail::render_decimal(m, end);
                // The sign without a branch: half of the values of a signed mix are negative.
                if constexpr (core::num::detail::IntTraits<T>::is_signed) {
                    p[-1] = '-';
                    p -= num::detail::is_nonnegative(v) ? 0 : 1;
                }
                return f.write_str(::kelp::str::from_utf8_unchecked(p, static_cast<usize>(end - p)));
            }
            return num::fmt_u64(num::detail::magnitude(v), num::detail::is_nonnegative(v), f);
        }
    }
};
template <core::num::detail::Integer T>
struct Binary<T> {
    static Result fmt(const T& v, Formatter& f) { return num::GenericRadix<num::Binary>::fmt_int(num::detail::bit_pattern(v), f); }
};
template <core::num::detail::Integer T>
struct Octal<T> {
    static Result fmt(const T& v, Formatter& f) { return num::GenericRadix<num::Octal>::fmt_int(num::detail::bit_pattern(v), f); }
};
template <core::num::detail::Integer T>
struct LowerHex<T> {
    static Result fmt(const T& v, Formatter& f) {
        return num::GenericRadix<num::LowerHex>::fmt_int(num::detail::bit_pattern(v), f);
    }
};
template <core::num::detail::Integer T>
struct UpperHex<T> {
    static Result fmt(const T& v, Formatter& f) {
        return num::GenericRadix<num::UpperHex>::fmt_int(num::detail::bit_pattern(v), f);
    }
};
// The display form, or a hexadecimal form when the formatter asks for one (`{:x?}`, `{:X?}`, and
// structures printed that way).
template <core::num::detail::Integer T>
struct Debug<T> {
    static Result fmt(const T& v, Formatter& f) {
        if (f.debug_lower_hex()) return LowerHex<T>::fmt(v, f);
        if (f.debug_upper_hex()) return UpperHex<T>::fmt(v, f);
        return Display<T>::fmt(v, f);
    }
};
template <core::num::detail::Integer T>
struct LowerExp<T> {
    static Result fmt(const T& v, Formatter& f) {
        if constexpr (sizeof(T) > 8) return num::exp_u128(num::detail::magnitude(v), num::detail::is_nonnegative(v), false, f);
        else return num::imp::exp_u64(num::detail::magnitude(v), num::detail::is_nonnegative(v), false, f);
    }
};
template <core::num::detail::Integer T>
struct UpperExp<T> {
    static Result fmt(const T& v, Formatter& f) {
        if constexpr (sizeof(T) > 8) return num::exp_u128(num::detail::magnitude(v), num::detail::is_nonnegative(v), true, f);
        else return num::imp::exp_u64(num::detail::magnitude(v), num::detail::is_nonnegative(v), true, f);
    }
};

// The non-zero integers print as their value.
template <class T>
struct Display<core::num::NonZero<T>> {
    static Result fmt(const core::num::NonZero<T>& v, Formatter& f) { return Display<T>::fmt(v.get(), f); }
};
template <class T>
struct Debug<core::num::NonZero<T>> {
    static Result fmt(const core::num::NonZero<T>& v, Formatter& f) { return Debug<T>::fmt(v.get(), f); }
};
template <class T>
struct Binary<core::num::NonZero<T>> {
    static Result fmt(const core::num::NonZero<T>& v, Formatter& f) { return Binary<T>::fmt(v.get(), f); }
};
template <class T>
struct Octal<core::num::NonZero<T>> {
    static Result fmt(const core::num::NonZero<T>& v, Formatter& f) { return Octal<T>::fmt(v.get(), f); }
};
template <class T>
struct LowerHex<core::num::NonZero<T>> {
    static Result fmt(const core::num::NonZero<T>& v, Formatter& f) { return LowerHex<T>::fmt(v.get(), f); }
};
template <class T>
struct UpperHex<core::num::NonZero<T>> {
    static Result fmt(const core::num::NonZero<T>& v, Formatter& f) { return UpperHex<T>::fmt(v.get(), f); }
};

}  // namespace kelp::core::fmt
