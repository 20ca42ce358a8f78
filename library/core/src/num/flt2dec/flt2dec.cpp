/*
 * Turns a float into a sign text plus a short list of parts (literal text, digit runs, zero runs)
 * that together spell the decimal number. Each conversion checks its buffers, decodes the value,
 * picks the sign and answers NaN, infinity and zero from fixed text. A finite value goes to the
 * digit generator passed in, which writes digits and an exponent meaning 0.d1d2... * 10^exp. Those
 * then go through the positional or the exponential layout. The returned parts refer to the
 * caller's digit and part buffers, so both must outlive the result.
 */
#include "core/src/num/flt2dec/flt2dec.h"

#include <new>

#include "core/src/panicking/panicking.h"

namespace kelp::core::num::flt2dec {

namespace {

using fmt::Formatted;
using fmt::Part;

// N counts the literal's terminating NUL, so N - 1 keeps it out of the output.
template <usize N>
Part text(const char (&s)[N]) {
    return Part::copy({reinterpret_cast<const u8*>(s), N - 1});
}

// Callers may hand over uninitialised part storage (zeroing it costs more than a conversion):
// every part is created here, never assigned to.
inline void put(::std::span<Part> parts, usize i, Part p) { ::new (static_cast<void*>(&parts[i])) Part(p); }

inline void require(bool ok, ::kelp::str message) {
    if (!ok) [[unlikely]]
        panicking::panic(message);
}

// Both layouts rely on a non-zero leading digit: with a leading zero the exponent would no longer
// give the number's magnitude. Emptiness is tested first because the second test reads buf[0].
void check_digits(::std::span<const u8> buf) {
    require(!buf.empty(), "assertion failed: !buf.is_empty()");
    require(buf[0] > '0', "assertion failed: buf[0] > '0'");
}

}  // namespace

namespace detail {
// Repeats the tests one by one to find the message for the first that fails. Call it only when at
// least one of them does fail: running past the last is undefined behaviour.
void decoded_precondition_failed(const Decoded& d) {
    require(d.mant > 0, "assertion failed: d.mant > 0");
    require(d.minus > 0, "assertion failed: d.minus > 0");
    require(d.plus > 0, "assertion failed: d.plus > 0");
    // The addition is unsigned, so on overflow it wraps to a sum smaller than d.mant.
    require(d.mant + d.plus >= d.mant, "assertion failed: d.mant + d.plus does not overflow");
    require(d.mant >= d.minus, "assertion failed: d.mant - d.minus does not underflow");
    __builtin_unreachable();
}
}  // namespace detail

// Adds one unit to the last digit in place. The last digit that isn't 9 is incremented and the 9s
// after it become 0, so "1299" turns into "1300" and nothing is returned. A returned digit means
// the carry left the front: the caller must raise its exponent and may append that digit if it has
// room.
Option<u8> round_up(::std::span<u8> d) {
    for (usize i = d.size(); i-- > 0;) {
        if (d[i] != '9') {
            ++d[i];
            for (usize j = i + 1; j < d.size(); ++j) d[j] = '0';
            return {};
        }
    }
    // With no digits kept, rounding up creates a first digit 1.
    if (d.empty()) return Option<u8>(u8{'1'});
    // All 9s: "999" becomes "100" with '0' returned, since 0.999 rounds to 0.100(0) * 10^1.
    d[0] = '1';
    for (usize j = 1; j < d.size(); ++j) d[j] = '0';
    return Option<u8>(u8{'0'});
}

::kelp::str determine_sign(Sign sign, const FullDecoded& decoded, bool negative) {
    constexpr ::kelp::str NONE = "", MINUS = "-", PLUS = "+";
    switch (decoded.tag) {
        case FullDecoded::Tag::Nan: return NONE;
        case FullDecoded::Tag::Zero:
            switch (sign) {
                case Sign::Minus: return NONE;
                case Sign::MinusRaw: return negative ? MINUS : NONE;
                // Negative zero gets "+" here; only the Raw variants look at the sign of a zero.
                case Sign::MinusPlus: return PLUS;
                case Sign::MinusPlusRaw: return negative ? MINUS : PLUS;
            }
            break;
        case FullDecoded::Tag::Infinite:
        case FullDecoded::Tag::Finite:
            if (negative) return MINUS;
            return sign == Sign::Minus || sign == Sign::MinusRaw ? NONE : PLUS;
    }
    return NONE;
}

usize estimate_max_buf_len(i16 exp) {
    // The product is non-negative for either sign of exp, so the cast and shift are exact. Each
    // negative binary exponent step adds about 0.699 digits and each positive one about 0.301;
    // 12/16 and 5/16 round these up, and 21 covers the 20 digits a 64-bit mant can have. For exp =
    // -1074: 12888 >> 4 = 805, giving 826.
    i32 scaled = (exp < 0 ? -12 : 5) * static_cast<i32>(exp);
    return 21 + (static_cast<usize>(scaled) >> 4);
}

::std::span<const Part> digits_to_dec_str(::std::span<const u8> buf, i16 exp, usize frac_digits, ::std::span<Part> parts) {
    check_digits(buf);
    require(parts.size() >= 4, "assertion failed: parts.len() >= 4");
    usize n = buf.size();
    if (exp <= 0) {
        // [0.][000][1234][0000]
        usize minus_exp = static_cast<usize>(-static_cast<i32>(exp));
        put(parts, 0, text("0."));
        put(parts, 1, Part::zero(minus_exp));
        put(parts, 2, Part::copy(buf));
        // Two comparisons instead of one sum, so neither the subtraction nor a huge frac_digits
        // can wrap. "1234" with exp -2 is 0.001234, six fraction digits; frac_digits 8 adds 8 - 4
        // - 2 = 2 zeros.
        if (frac_digits > n && frac_digits - n > minus_exp) {
            put(parts, 3, Part::zero(frac_digits - n - minus_exp));
            return parts.first(4);
        }
        return parts.first(3);
    }
    usize e = static_cast<usize>(exp);
    if (e < n) {
        // [12][.][34][0000]
        put(parts, 0, Part::copy(buf.first(e)));
        put(parts, 1, text("."));
        put(parts, 2, Part::copy(buf.subspan(e)));
        // n - e digits already follow the point: "1234" with exp 2 is 12.34, so frac_digits 4 adds
        // two zeros.
        if (frac_digits > n - e) {
            put(parts, 3, Part::zero(frac_digits - (n - e)));
            return parts.first(4);
        }
        return parts.first(3);
    }
    // [1234][000][.][0000]
    put(parts, 0, Part::copy(buf));
    // The gap is stored as a count, so even a very large exponent needs just one part. It is zero
    // when e equals n.
    put(parts, 1, Part::zero(e - n));
    if (frac_digits > 0) {
        put(parts, 2, text("."));
        put(parts, 3, Part::zero(frac_digits));
        return parts.first(4);
    }
    return parts.first(2);
}

::std::span<const Part> digits_to_exp_str(::std::span<const u8> buf, i16 exp, usize min_ndigits, bool upper,
                                          ::std::span<Part> parts) {
    check_digits(buf);
    require(parts.size() >= 6, "assertion failed: parts.len() >= 6");
    usize n = 0;
    put(parts, n++, Part::copy(buf.first(1)));
    if (buf.size() > 1 || min_ndigits > 1) {
        put(parts, n++, text("."));
        // This run is empty for a single digit that still needs padding: "1" with min_ndigits 3
        // gives "1", ".", "" and two zeros. Together with the exponent's two parts, that makes the
        // maximum of six.
        put(parts, n++, Part::copy(buf.subspan(1)));
        if (min_ndigits > buf.size()) put(parts, n++, Part::zero(min_ndigits - buf.size()));
    }
    // 0.1234 * 10^exp is 1.234 * 10^(exp - 1); in 32 bits, as exp may be the 16-bit minimum.
    i32 e = static_cast<i32>(exp) - 1;
    if (e < 0) {
        put(parts, n++, upper ? text("E-") : text("e-"));
        // The lowest exp gives -e = 32769, which fits u16 but not i16.
        put(parts, n++, Part::num(static_cast<u16>(-e)));
    } else {
        put(parts, n++, upper ? text("E") : text("e"));
        put(parts, n++, Part::num(static_cast<u16>(e)));
    }
    return parts.first(n);
}

namespace {
inline Formatted special(::kelp::str sign, const FullDecoded& full, ::std::span<Part> parts) {
    put(parts, 0, full.tag == FullDecoded::Tag::Nan ? text("NaN") : text("inf"));
    return Formatted{sign, parts.first(1)};
}

// Shared by true zeros and by values that round to zero, so the sign comes from the caller.
inline Formatted fixed_zero(::kelp::str sign, usize frac_digits, ::std::span<Part> parts) {
    if (frac_digits > 0) {
        put(parts, 0, text("0."));
        put(parts, 1, Part::zero(frac_digits));
        return Formatted{sign, parts.first(2)};
    }
    put(parts, 0, text("0"));
    return Formatted{sign, parts.first(1)};
}
}  // namespace

template <class T>
Formatted to_shortest_str(FormatShortest format_shortest, T v, Sign sign, usize frac_digits, ::std::span<u8> buf,
                          ::std::span<Part> parts) {
    // Sizes are checked before decoding, so a short buffer panics even for NaN or zero, which
    // would need less.
    require(parts.size() >= 4, "assertion failed: parts.len() >= 4");
    require(buf.size() >= MAX_SIG_DIGITS, "assertion failed: buf.len() >= MAX_SIG_DIGITS");
    auto [negative, full] = decoder::decode(v);
    ::kelp::str s = determine_sign(sign, full, negative);
    switch (full.tag) {
        case FullDecoded::Tag::Nan:
        case FullDecoded::Tag::Infinite: return special(s, full, parts);
        case FullDecoded::Tag::Zero: return fixed_zero(s, frac_digits, parts);
        case FullDecoded::Tag::Finite: break;
    }
    DigitsExp de = format_shortest(full.decoded, buf);
    return Formatted{s, digits_to_dec_str(de.digits, de.exp, frac_digits, parts)};
}

template <class T>
Formatted to_shortest_exp_str(FormatShortest format_shortest, T v, Sign sign, DecBounds dec_bounds, bool upper,
                              ::std::span<u8> buf, ::std::span<Part> parts) {
    require(parts.size() >= 6, "assertion failed: parts.len() >= 6");
    require(buf.size() >= MAX_SIG_DIGITS, "assertion failed: buf.len() >= MAX_SIG_DIGITS");
    require(dec_bounds.lo <= dec_bounds.hi, "assertion failed: dec_bounds.lo <= dec_bounds.hi");
    auto [negative, full] = decoder::decode(v);
    ::kelp::str s = determine_sign(sign, full, negative);
    switch (full.tag) {
        case FullDecoded::Tag::Nan:
        case FullDecoded::Tag::Infinite: return special(s, full, parts);
        case FullDecoded::Tag::Zero:
            // Zero counts as exponent 0 when tested against the bounds.
            put(parts, 0, dec_bounds.lo <= 0 && 0 < dec_bounds.hi ? text("0") : upper ? text("0E0") : text("0e0"));
            return Formatted{s, parts.first(1)};
        case FullDecoded::Tag::Finite: break;
    }
    DigitsExp de = format_shortest(full.decoded, buf);
    // The digits mean 0.ddd but the bounds refer to d.ddd, one power lower: 1234 arrives as exp 4
    // and is compared as 3.
    i32 vis_exp = static_cast<i32>(de.exp) - 1;
    if (dec_bounds.lo <= vis_exp && vis_exp < dec_bounds.hi)
        return Formatted{s, digits_to_dec_str(de.digits, de.exp, 0, parts)};
    return Formatted{s, digits_to_exp_str(de.digits, de.exp, 0, upper, parts)};
}

template <class T>
Formatted to_exact_exp_str(FormatExact format_exact, T v, Sign sign, usize ndigits, bool upper, ::std::span<u8> buf,
                           ::std::span<Part> parts) {
    require(parts.size() >= 6, "assertion failed: parts.len() >= 6");
    require(ndigits > 0, "assertion failed: ndigits > 0");
    auto [negative, full] = decoder::decode(v);
    ::kelp::str s = determine_sign(sign, full, negative);
    switch (full.tag) {
        case FullDecoded::Tag::Nan:
        case FullDecoded::Tag::Infinite: return special(s, full, parts);
        case FullDecoded::Tag::Zero:
            if (ndigits > 1) {
                put(parts, 0, text("0."));
                // The digit before the point counts towards ndigits, so 3 gives "0.", two zeros
                // and the exponent.
                put(parts, 1, Part::zero(ndigits - 1));
                put(parts, 2, upper ? text("E0") : text("e0"));
                return Formatted{s, parts.first(3)};
            }
            put(parts, 0, upper ? text("0E0") : text("0e0"));
            return Formatted{s, parts.first(1)};
        case FullDecoded::Tag::Finite: break;
    }
    usize maxlen = estimate_max_buf_len(full.decoded.exp);
    require(buf.size() >= ndigits || buf.size() >= maxlen, "assertion failed: buf.len() >= ndigits || buf.len() >= maxlen");
    // More digits than the exact expansion can have would all be zeros: they come from min_ndigits.
    usize trunc = ndigits < maxlen ? ndigits : maxlen;
    // The lowest possible limit leaves the length of the span to decide how many digits are
    // produced.
    DigitsExp de = format_exact(full.decoded, buf.first(trunc), INT16_MIN);
    return Formatted{s, digits_to_exp_str(de.digits, de.exp, ndigits, upper, parts)};
}

template <class T>
Formatted to_exact_fixed_str(FormatExact format_exact, T v, Sign sign, usize frac_digits, ::std::span<u8> buf,
                             ::std::span<Part> parts) {
    require(parts.size() >= 4, "assertion failed: parts.len() >= 4");
    auto [negative, full] = decoder::decode(v);
    ::kelp::str s = determine_sign(sign, full, negative);
    switch (full.tag) {
        case FullDecoded::Tag::Nan:
        case FullDecoded::Tag::Infinite: return special(s, full, parts);
        case FullDecoded::Tag::Zero: return fixed_zero(s, frac_digits, parts);
        case FullDecoded::Tag::Finite: break;
    }
    usize maxlen = estimate_max_buf_len(full.decoded.exp);
    // Required even for a small frac_digits, because the span passed on is always maxlen long.
    require(buf.size() >= maxlen, "assertion failed: buf.len() >= maxlen");
    // A huge frac_digits generates every digit the buffer allows; the rest are zeros anyway.
    i16 limit = frac_digits < 0x8000 ? static_cast<i16>(-static_cast<i32>(frac_digits)) : INT16_MIN;
    // The limit is the power of ten of the last wanted place. With frac_digits 2 it is -2: 0.004
    // comes back with exp -2 and prints as 0.00, while 0.006 rounds up to digit 1 with exp -1 and
    // prints as 0.01.
    DigitsExp de = format_exact(full.decoded, buf.first(maxlen), limit);
    // Nothing survived rounding at the limit: zero, but with the value's sign.
    if (de.exp <= limit) return fixed_zero(s, frac_digits, parts);
    return Formatted{s, digits_to_dec_str(de.digits, de.exp, frac_digits, parts)};
}

// The template bodies live in this source file, so other files can link only against the types
// instantiated here. This list must stay in step with the extern declarations in the header.
#define KELP_FLT2DEC_INSTANCES(T)                                                                              \
    template fmt::Formatted to_shortest_str<T>(FormatShortest, T, Sign, usize, ::std::span<u8>, ::std::span<Part>); \
    template fmt::Formatted to_shortest_exp_str<T>(FormatShortest, T, Sign, DecBounds, bool, ::std::span<u8>,     \
                                                   ::std::span<Part>);                                         \
    template fmt::Formatted to_exact_exp_str<T>(FormatExact, T, Sign, usize, bool, ::std::span<u8>, ::std::span<Part>); \
    template fmt::Formatted to_exact_fixed_str<T>(FormatExact, T, Sign, usize, ::std::span<u8>, ::std::span<Part>);
KELP_FLT2DEC_INSTANCES(f32)
KELP_FLT2DEC_INSTANCES(f64)
#undef KELP_FLT2DEC_INSTANCES

}  // namespace kelp::core::num::flt2dec
