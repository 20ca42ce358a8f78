// Integer parsing: `from_str_radix<T>(text, radix)` for every integer type, and `FromStr` for the
// integers and the non-zero integers (radix 10).
#pragma once

#include "core/src/num/error.h"
#include "core/src/num/int_traits.h"
#include "core/src/num/nonzero.h"
#include "core/src/panic/location.h"
#include "core/src/result/result.h"
#include "core/src/str/parse.h"

namespace kelp::core::num {

// The integer types the library instantiates the out-of-line parse for, as an X-macro shared by
// the declarations here and the definitions in parse.cpp.
#define KELP_NUM_PARSE_TYPES(X) \
    X(u8) X(u16) X(u32) X(u64) X(u128) X(i8) X(i16) X(i32) X(i64) X(i128) X(long long) X(unsigned long long)

namespace detail {
// Panics with "from_str_radix_int: must lie in the range `[2, 36]` - found {radix}".
[[noreturn]] KELP_API void radix_out_of_range(u32 radix, Location loc);

// `from_str_radix` out of line for a radix already checked to be in [2, 36]: every radix and
// length. Instantiated in the library for the types above (which cover usize and isize).
template <Integer T>
KELP_API ::kelp::Result<T, ParseIntError> parse_radix(::kelp::str text, u32 radix);

#define KELP_NUM_PARSE_RADIX(T) \
    extern template KELP_API ::kelp::Result<T, ParseIntError> parse_radix<T>(::kelp::str, u32);
KELP_NUM_PARSE_TYPES(KELP_NUM_PARSE_RADIX)
#undef KELP_NUM_PARSE_RADIX

// Eight ASCII bytes, first byte lowest: whether all are '0'-'9', and their decimal value. Cuts the
// chain of dependent multiply-adds to one per eight digits.
[[gnu::always_inline]] inline bool eight_digits(const u8* p, u32* value) {
    u64 v;
    __builtin_memcpy(&v, p, 8);
    // A byte below '0' borrows into its top bit; a byte above '9' carries into it after + 0x46.
    if ((((v + 0x4646464646464646ull) | (v - 0x3030303030303030ull)) & 0x8080808080808080ull) != 0) return false;
    v -= 0x3030303030303030ull;
    v = v * 10 + (v >> 8);  // each 16-bit lane's low byte: the value of two digits
    constexpr u64 MASK = 0x000000FF000000FFull;
    constexpr u64 MUL1 = 100 + (1000000ull << 32);
    constexpr u64 MUL2 = 1 + (10000ull << 32);
    *value = static_cast<u32>(((v & MASK) * MUL1 + ((v >> 16) & MASK) * MUL2) >> 32);
    return true;
}

// One to four ASCII bytes [p, p + n): whether all are '0'-'9', and their decimal value. The
// bytes are gathered in one word, last byte on top and '0's below the first: two overlapping
// two-byte loads cover two to four bytes without a branch on n, and no load leaves the text (a
// single byte, the one length they cannot cover, takes a branch of its own).
[[gnu::always_inline]] inline bool up_to_four_digits(const u8* p, usize n, u32* value) {
    u32 w;
    if (KELP_LIKELY(n >= 2)) {
        u16 lo;
        u16 hi;
        __builtin_memcpy(&lo, p, 2);
        __builtin_memcpy(&hi, p + n - 2, 2);
        u32 s = static_cast<u32>(8 * n);
        w = u32{hi} << 16 | u32{lo} << (32 - s) | static_cast<u32>(u64{0x30303030u} >> s);
    } else {
        w = u32{p[0]} << 24 | 0x303030u;
    }
    if ((((w + 0x46464646u) | (w - 0x30303030u)) & 0x80808080u) != 0) return false;
    w -= 0x30303030u;
    w = w * 10 + (w >> 8);  // bytes 0 and 2: the values of the two digit pairs
    *value = (w & 0xFF) * 100 + ((w >> 16) & 0xFF);
    return true;
}

// An outcome of parsing held as plain values, so that a result built from either the inline or
// the out-of-line path is made in one place and stays in registers.
template <class T>
struct ParseOutcome {
    T value;
    IntErrorKind kind;
    bool ok;
};

// Decimal digits [p, end), at most 19 of them, for types of up to 64 bits: the digits accumulate
// in 64 bits (where 19 digits cannot overflow) and the range is checked once at the end. A longer
// prefix never has a smaller magnitude, so "some prefix left T's range" is "the digits before the
// first invalid byte (or all of them) are out of range", and the error is the same as digit by
// digit. No digits at all is an invalid digit (a sign alone), or `Empty` when the whole text is.
template <Integer T>
[[gnu::always_inline]] inline ParseOutcome<T> parse_short_decimal(const u8* p, const u8* end, bool negative,
                                                                  bool text_empty = false) {
    using U = unsigned_t<T>;
    bool empty = p == end;
    u64 acc = 0;
    while (end - p >= 8) {
        u32 chunk;
        if (!eight_digits(p, &chunk)) break;  // the byte loop finds the offending byte
        acc = acc * 100000000u + chunk;
        p += 8;
    }
    for (; p < end; ++p) {
        u32 d = static_cast<u32>(*p) - u32{'0'};
        if (d >= 10) break;
        acc = acc * 10 + d;
    }
    u64 limit = static_cast<u64>(IntTraits<T>::MAX) + (negative ? 1 : 0);
    bool overflow = acc > limit;
    IntErrorKind kind = overflow     ? (negative ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow)
                        : text_empty ? IntErrorKind::Empty
                                     : IntErrorKind::InvalidDigit;
    return {negative ? static_cast<T>(static_cast<U>(0 - acc)) : static_cast<T>(acc), kind,
            !overflow && p == end && !empty};
}
}  // namespace detail

// The integer `text` spells in `radix`: an optional '+' (or '-' for signed types) and then one or
// more digits ('0'-'9', and letters of either case above radix 10), nothing else: no white space,
// no separators. Errors: `Empty` for "", `InvalidDigit` for a sign alone or any other byte,
// `PosOverflow` / `NegOverflow` at the first digit that takes the value out of T's range; the
// first failure met from the left is reported. Panics with "from_str_radix_int: must lie in the
// range `[2, 36]` - found {radix}" for any other radix, before looking at the text.
// Decimal text of up to 19 digits for types of up to 64 bits is parsed inline, the rest out of line.
template <detail::Integer T>
[[gnu::always_inline]] inline ::kelp::Result<T, ParseIntError> from_str_radix(::kelp::str text, u32 radix,
                                                                         Location loc = Location::caller()) {
    // The location is needed only here, so that passing it costs nothing on the way through.
    if (radix < 2 || radix > 36) [[unlikely]]
        detail::radix_out_of_range(radix, loc);
    if constexpr (detail::IntTraits<T>::bits <= 64) {
        // No byte of an empty text is read, so its start may be null.
        const u8* p = text.as_ptr_or_null();
        const u8* end = p + text.len();
        detail::ParseOutcome<T> out;
        // An unsigned type keeps a '-', which then fails as a digit; a sign alone leaves no digits,
        // which fails the same way.
        bool empty = p == end;
        bool negative = false;
        // Most texts start with a digit: the sign tests only run for the others.
        if (!empty && static_cast<u32>(*p) - u32{'0'} >= 10) {
            negative = detail::IntTraits<T>::is_signed && *p == '-';
            if (*p == '+' || negative) ++p;
        }
        // Short numbers, the most common ones, skip the byte loop and its hard-to-predict exit.
        if (radix == 10 && static_cast<usize>(end - p) - 1 < 4) {
            u32 v;
            if (detail::up_to_four_digits(p, static_cast<usize>(end - p), &v) &&
                v <= static_cast<u64>(detail::IntTraits<T>::MAX) + (negative ? 1 : 0)) {
                using U = detail::unsigned_t<T>;
                return ::kelp::Ok(negative ? static_cast<T>(static_cast<U>(u64{0} - v)) : static_cast<T>(v));
            }
        }
        if (KELP_LIKELY(radix == 10 && end - p <= 19)) {
            out = detail::parse_short_decimal<T>(p, end, negative, empty);
        } else {
            auto r = detail::parse_radix<T>(text, radix);
            out.ok = r.is_ok();
            out.value = out.ok ? r.value() : T{0};
            out.kind = out.ok ? IntErrorKind::Empty : r.error().kind();
        }
        if (KELP_LIKELY(out.ok)) return ::kelp::Ok(out.value);
        return ::kelp::Err(ParseIntError(out.kind));
    } else {
        return detail::parse_radix<T>(text, radix);
    }
}

}  // namespace kelp::core::num

namespace kelp::core::str {

template <num::detail::Integer T>
struct FromStr<T> {
    using Err = num::ParseIntError;
    static ::kelp::Result<T, Err> from_str(::kelp::str text) { return num::from_str_radix<T>(text, 10); }
};

// Parses the underlying type in radix 10; zero is an error of kind `Zero`.
template <class T>
struct FromStr<num::NonZero<T>> {
    using Err = num::ParseIntError;
    static ::kelp::Result<num::NonZero<T>, Err> from_str(::kelp::str text) {
        auto r = num::from_str_radix<T>(text, 10);
        if (r.is_err()) return ::kelp::Err(r.error());
        if (r.value() == 0) return ::kelp::Err(Err(num::IntErrorKind::Zero));
        return ::kelp::Ok(num::NonZero<T>::new_unchecked(r.value()));
    }
};

}  // namespace kelp::core::str
