#include "core/src/fmt/num.h"

#include <cstring>

#include "core/src/fmt/macros.h"
#include "core/src/fmt/parts.h"

namespace kelp::core::fmt::num {

namespace {

::kelp::str ascii(const u8* p, usize n) { return ::kelp::str::from_utf8_unchecked(p, n); }

// Writes the table pair for k < 100 at buf[at], buf[at + 1].
inline void put_pair(u8* buf, usize at, u64 k) { ::std::memcpy(buf + at, DEC_DIGITS_LUT.data() + 2 * k, 2); }

// Writes exactly four digits of r < 10000 at buf[at..at + 4].
inline void put_four(u8* buf, usize at, u32 r) {
    put_pair(buf, at, r / 100);
    put_pair(buf, at + 2, r % 100);
}

// Writes exactly eight digits of r < 10^8 at buf[at..at + 8].
inline void put_eight(u8* buf, usize at, u32 r) {
    put_four(buf, at, r / 10000);
    put_four(buf, at + 4, r % 10000);
}

// The last one or two digits (n < 100), ending before *curr.
inline void put_last(u8* buf, usize* curr, u64 n) {
    if (n < 10) {
        buf[--*curr] = static_cast<u8>('0' + n);
    } else {
        *curr -= 2;
        put_pair(buf, *curr, n);
    }
}

// The same into scratch space: the pair is stored either way (its leading '0' lands in front of
// the text when n < 10), so the digit count costs no branch; for random values it is the least
// predictable step. Needs *curr >= 2.
inline void put_last_scratch(u8* buf, usize* curr, u64 n) {
    put_pair(buf, *curr - 2, n);
    *curr -= n < 10 ? 1 : 2;
}

// Four digits per division by 10000, then the last pairs: the display digits of a 64-bit value
// ending before *curr.
inline void render_u64(u64 n, u8* buf, usize* curr) {
    while (n >= 10000) {
        u32 r = static_cast<u32>(n % 10000);
        n /= 10000;
        *curr -= 4;
        put_four(buf, *curr, r);
    }
    if (n >= 100) {
        *curr -= 2;
        put_pair(buf, *curr, n % 100);
        n /= 100;
    }
    put_last_scratch(buf, curr, n);
}

constexpr u64 TEN_19 = 10'000'000'000'000'000'000u;

// High 128 bits of the 256-bit product x * y.
inline u128 mulhi_128(u128 x, u128 y) {
    u128 x_lo = static_cast<u64>(x), x_hi = x >> 64;
    u128 y_lo = static_cast<u64>(y), y_hi = y >> 64;
    u128 lo_lo = x_lo * y_lo;
    u128 hi_lo = x_hi * y_lo;
    u128 lo_hi = x_lo * y_hi;
    u128 hi_hi = x_hi * y_hi;
    // At most 3 (2^64 - 1), so the middle sum cannot overflow.
    u128 mid = (lo_lo >> 64) + static_cast<u64>(hi_lo) + static_cast<u64>(lo_hi);
    return hi_hi + (hi_lo >> 64) + (lo_hi >> 64) + (mid >> 64);
}

struct DivMod {
    u128 quot;
    u64 rem;
};

// n / 10^19 and n % 10^19 without a general 128-bit division.
inline DivMod udivmod_1e19(u128 n) {
    u128 quot;
    if (n < (u128{1} << 83)) {
        // 10^19 = 2^19 * 5^19, and n >> 19 fits 64 bits here.
        quot = static_cast<u64>(n >> 19) / (TEN_19 >> 19);
    } else {
        // ceil(2^190 / 10^19): the product's high half shifted by 62 is exact for all n.
        constexpr u128 FACTOR = (u128{0x760f253edb4ab0d2} << 64) | 0x9598f4f1e8361973;
        quot = mulhi_128(n, FACTOR) >> 62;
    }
    return {quot, static_cast<u64>(n - quot * TEN_19)};
}

}  // namespace

namespace {
// Without a width or a '+' there is nothing to pad: the sign and the digits go out in one write,
// the same text `pad_integral` would produce.
inline bool plain(const Formatter& f) { return f.width().is_none() && !f.sign_plus(); }
}  // namespace

Result fmt_u64(u64 n, bool is_nonnegative, Formatter& f) {
    u8 buf[39];
    usize curr = sizeof buf;
    render_u64(n, buf, &curr);
    if (KELP_LIKELY(plain(f))) {
        if (!is_nonnegative) buf[--curr] = '-';
        return f.write_str(ascii(buf + curr, sizeof buf - curr));
    }
    return f.pad_integral(is_nonnegative, "", ascii(buf + curr, sizeof buf - curr));
}

void parse_u64_into(u64 n, ::std::span<u8, 39> span, usize* curr, Location loc) {
    if (!(*curr > 19)) [[unlikely]]
        panicking::panic("assertion failed: *curr > 19", loc);
    u8* buf = span.data();
    if (n >= 10'000'000'000'000'000u) {
        u64 low = n % 10'000'000'000'000'000u;
        n /= 10'000'000'000'000'000u;
        *curr -= 16;
        put_eight(buf, *curr, static_cast<u32>(low / 100'000'000));
        put_eight(buf, *curr + 8, static_cast<u32>(low % 100'000'000));
    }
    if (n >= 100'000'000) {
        u32 low = static_cast<u32>(n % 100'000'000);
        n /= 100'000'000;
        *curr -= 8;
        put_eight(buf, *curr, low);
    }
    if (n >= 10000) {
        u32 low = static_cast<u32>(n % 10000);
        n /= 10000;
        *curr -= 4;
        put_four(buf, *curr, low);
    }
    if (n >= 100) {
        *curr -= 2;
        put_pair(buf, *curr, n % 100);
        n /= 100;
    }
    put_last(buf, curr, n);
}

namespace {
// The display digits of a 128-bit value, ending at the end of buf; returns where they start.
usize render_u128(u128 n, ::std::array<u8, 39>& buf) {
    usize curr = buf.size();
    DivMod d = udivmod_1e19(n);
    parse_u64_into(d.rem, buf, &curr);
    if (d.quot != 0) {
        // The remainder fills exactly 19 places behind the higher digits.
        ::std::memset(buf.data() + 20, '0', curr - 20);
        curr = 20;
        d = udivmod_1e19(d.quot);
        parse_u64_into(d.rem, buf, &curr);
        if (d.quot != 0) {
            ::std::memset(buf.data() + 1, '0', curr - 1);
            curr = 0;
            buf[0] = static_cast<u8>('0' + static_cast<u64>(d.quot));
        }
    }
    return curr;
}
}  // namespace

Result fmt_u128(u128 n, bool is_nonnegative, Formatter& f) {
    ::std::array<u8, 39> buf;
    usize curr = render_u128(n, buf);
    if (KELP_LIKELY(plain(f))) {
        // A 39-digit magnitude leaves no room for the sign in the buffer.
        if (!is_nonnegative) {
            Result r = f.write_str("-");
            if (r.is_err()) return r;
        }
        return f.write_str(ascii(buf.data() + curr, buf.size() - curr));
    }
    return f.pad_integral(is_nonnegative, "", ascii(buf.data() + curr, buf.size() - curr));
}

template <class Radix>
u8 GenericRadix<Radix>::digit(u8 x, Location loc) {
    if (x >= Radix::BASE) [[unlikely]]
        panicking::panic_fmt(KELP_FORMAT_ARGS("number not in the range 0..={}: {}", Radix::BASE - 1, x), loc);
    if (x < 10) return static_cast<u8>('0' + x);
    return static_cast<u8>((::std::is_same_v<Radix, num::UpperHex> ? 'A' : 'a') + (x - 10));
}

namespace {
// One digit per step from the low end; zero gives the single digit '0'. The bases are powers of
// two, so the steps are masks and shifts.
template <class Radix, class U>
Result radix_fmt_int(U x, Formatter& f) {
    constexpr u32 shift = Radix::BASE == 2 ? 1 : Radix::BASE == 8 ? 3 : 4;
    u8 buf[128];
    usize curr = sizeof buf;
    do {
        buf[--curr] = GenericRadix<Radix>::digit(static_cast<u8>(x & (Radix::BASE - 1)));
        x >>= shift;
    } while (x != 0);
    return f.pad_integral(true, Radix::PREFIX, ascii(buf + curr, sizeof buf - curr));
}
}  // namespace

template <class Radix>
Result GenericRadix<Radix>::fmt_int(u64 x, Formatter& f) {
    return radix_fmt_int<Radix>(x, f);
}
template <class Radix>
Result GenericRadix<Radix>::fmt_int(u128 x, Formatter& f) {
    if (static_cast<u64>(x >> 64) == 0) return radix_fmt_int<Radix>(static_cast<u64>(x), f);
    return radix_fmt_int<Radix>(x, f);
}

template struct GenericRadix<Binary>;
template struct GenericRadix<Octal>;
template struct GenericRadix<LowerHex>;
template struct GenericRadix<UpperHex>;

namespace {

template <class U>
usize decimal_digits(U n) {
    usize d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

template <class U>
U pow10(usize k) {
    U p = 1;
    while (k-- > 0) p *= 10;
    return p;
}

template <class U>
Result exp_impl(U n, bool is_nonnegative, bool upper, Formatter& f) {
    usize e = 0;
    while (n % 10 == 0 && n >= 10) {
        n /= 10;
        ++e;
    }
    usize zeros = 0;
    if (Option<usize> precision = f.precision()) {
        usize p = *precision;
        usize d = decimal_digits(n) - 1;
        if (d > p) {
            for (usize i = 1; i < d - p; ++i) {
                n /= 10;
                ++e;
            }
            u32 r = static_cast<u32>(n % 10);
            n /= 10;
            ++e;
            if (r >= 5) {
                ++n;
                // 9...9 rounded up gains a digit: keep exactly p + 1 of them.
                if (n == pow10<U>(p + 1)) {
                    n /= 10;
                    ++e;
                }
            }
        } else {
            zeros = p - d;
        }
    }

    // Mantissa: the first digit, then '.' and the remaining digits when there are any (or zeros
    // follow).
    ::std::array<u8, 39> digits;
    usize curr = digits.size();
    if constexpr (sizeof(U) > 8) {
        curr = render_u128(n, digits);
    } else {
        render_u64(n, digits.data(), &curr);
    }
    usize ndigits = digits.size() - curr;
    u8 mantissa[40];
    usize mlen = 0;
    mantissa[mlen++] = digits[curr];
    if (ndigits > 1 || zeros > 0) {
        mantissa[mlen++] = '.';
        ::std::memcpy(mantissa + mlen, digits.data() + curr + 1, ndigits - 1);
        mlen += ndigits - 1;
    }

    usize exponent = e + ndigits - 1;
    u8 exp_text[3];
    usize elen = 0;
    exp_text[elen++] = upper ? 'E' : 'e';
    if (exponent < 10) {
        exp_text[elen++] = static_cast<u8>('0' + exponent);
    } else {
        put_pair(exp_text, elen, exponent);
        elen += 2;
    }

    ::kelp::str sign = !is_nonnegative ? ::kelp::str("-") : f.sign_plus() ? ::kelp::str("+") : ::kelp::str("");
    Part parts[3] = {Part::copy({mantissa, mlen}), Part::zero(zeros), Part::copy({exp_text, elen})};
    return f.pad_formatted_parts(Formatted{sign, parts});
}

}  // namespace

namespace imp {
Result exp_u64(u64 n, bool is_nonnegative, bool upper, Formatter& f) { return exp_impl(n, is_nonnegative, upper, f); }
}  // namespace imp

Result exp_u128(u128 n, bool is_nonnegative, bool upper, Formatter& f) { return exp_impl(n, is_nonnegative, upper, f); }

}  // namespace kelp::core::fmt::num
