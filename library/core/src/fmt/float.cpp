#include "core/src/fmt/float.h"

#include <cstring>

#include "core/src/fmt/num.h"
#include "core/src/fmt/parts.h"
#include "core/src/num/flt2dec/flt2dec.h"

namespace kelp::core::fmt {

namespace {

namespace flt2dec = core::num::flt2dec;
namespace grisu = core::num::flt2dec::strategy::grisu;
using flt2dec::Sign;

// Exact digits of any f64 (or f32) fit: the longest expansion has 767 significant digits.
constexpr usize EXACT_BUF = 1024;

// Part storage left uninitialised: the conversions create every part they return, and zeroing
// the array first would cost a sizeable share of a conversion.
template <usize N>
struct PartBuf {
    union {
        Part parts[N];
    };
    PartBuf() {}
    operator ::std::span<Part>() { return {parts, N}; }
};

// Copies a few bytes without a library call: number texts are a handful of bytes per part.
inline void copy_small(u8* dst, const u8* src, usize n) {
    for (; n >= 8; n -= 8, dst += 8, src += 8) __builtin_memcpy(dst, src, 8);
    if (n >= 4) {
        __builtin_memcpy(dst, src, 4);
        __builtin_memcpy(dst + n - 4, src + n - 4, 4);
    } else if (n >= 2) {
        __builtin_memcpy(dst, src, 2);
        __builtin_memcpy(dst + n - 2, src + n - 2, 2);
    } else if (n == 1) {
        *dst = *src;
    }
}

// The text of a short result (nearly every one) goes to the sink in one call; anything padded or
// long takes `pad_formatted_parts`, which writes the same text.
Result emit(Formatter& f, const Formatted& out) {
    if (f.width().is_none()) {
        u8 text[128];
        usize n = out.sign.len();
        copy_small(text, out.sign.as_ptr(), n);
        for (const Part& p : out.parts) {
            switch (p.tag) {
                case Part::Tag::Copy:
                    if (p.bytes.size() > sizeof text - n) return f.pad_formatted_parts(out);
                    copy_small(text + n, p.bytes.data(), p.bytes.size());
                    n += p.bytes.size();
                    break;
                case Part::Tag::Zero:
                    if (p.zeros > sizeof text - n) return f.pad_formatted_parts(out);
                    ::std::memset(text + n, '0', p.zeros);
                    n += p.zeros;
                    break;
                case Part::Tag::Num: {
                    if (sizeof text - n < 5) return f.pad_formatted_parts(out);
                    u16 v = p.value;
                    usize len = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : 5;
                    fmt::num::write_decimal(v, reinterpret_cast<char*>(text) + n + len);
                    n += len;
                    break;
                }
            }
        }
        return f.write_str(::kelp::str::from_utf8_unchecked(text, n));
    }
    return f.pad_formatted_parts(out);
}

template <class T>
Result decimal_exact(Formatter& f, T v, Sign sign, usize precision) {
    u8 buf[EXACT_BUF];
    PartBuf<4> parts;
    return emit(f, flt2dec::to_exact_fixed_str(grisu::format_exact, v, sign, precision, buf, parts));
}

// The positional text of 0.digits * 10^exp with at least frac fraction digits, as
// `digits_to_dec_str` lays it out, written straight into `text`; 0 when it does not fit.
usize dec_text(::kelp::str sign, ::std::span<const u8> d, i32 exp, usize frac, u8 (&text)[80]) {
    usize nd = d.size();
    usize n = sign.len();
    copy_small(text, sign.as_ptr(), n);
    if (exp <= 0) {
        usize lead = static_cast<usize>(-exp);
        usize tail = frac > nd && frac - nd > lead ? frac - nd - lead : 0;
        if (n + 2 + lead + nd + tail > sizeof text) return 0;
        text[n] = '0';
        text[n + 1] = '.';
        ::std::memset(text + n + 2, '0', lead);
        n += 2 + lead;
        copy_small(text + n, d.data(), nd);
        n += nd;
        ::std::memset(text + n, '0', tail);
        return n + tail;
    }
    usize e = static_cast<usize>(exp);
    if (e < nd) {
        usize tail = frac > nd - e ? frac - (nd - e) : 0;
        if (n + nd + 1 + tail > sizeof text) return 0;
        copy_small(text + n, d.data(), e);
        text[n + e] = '.';
        copy_small(text + n + e + 1, d.data() + e, nd - e);
        n += nd + 1;
        ::std::memset(text + n, '0', tail);
        return n + tail;
    }
    usize len = n + e + (frac > 0 ? 1 + frac : 0);
    if (len > sizeof text) return 0;
    copy_small(text + n, d.data(), nd);
    ::std::memset(text + n + nd, '0', e - nd);
    n += e;
    if (frac > 0) {
        text[n] = '.';
        ::std::memset(text + n + 1, '0', frac);
    }
    return len;
}

// `to_shortest_str` for finite values, unrolled so that the common short text skips the parts.
template <class T>
Result decimal_shortest(Formatter& f, T v, Sign sign, usize min_precision) {
    u8 buf[flt2dec::MAX_SIG_DIGITS];
    PartBuf<4> parts;
    auto [negative, full] = flt2dec::decoder::decode(v);
    if (full.tag != flt2dec::FullDecoded::Tag::Finite)
        return emit(f, flt2dec::to_shortest_str(grisu::format_shortest, v, sign, min_precision, buf, parts));
    flt2dec::DigitsExp de = grisu::format_shortest(full.decoded, buf);
    ::kelp::str s = flt2dec::determine_sign(sign, full, negative);
    if (f.width().is_none()) {
        u8 text[80];
        if (usize n = dec_text(s, de.digits, de.exp, min_precision, text))
            return f.write_str(::kelp::str::from_utf8_unchecked(text, n));
    }
    return emit(f, Formatted{s, flt2dec::digits_to_dec_str(de.digits, de.exp, min_precision, parts)});
}

template <class T>
Result display(T v, Formatter& f) {
    Sign sign = f.sign_plus() ? Sign::MinusPlus : Sign::Minus;
    if (Option<usize> p = f.precision()) return decimal_exact(f, v, sign, *p);
    return decimal_shortest(f, v, sign, 0);
}

template <class T>
Result debug(T v, Formatter& f) {
    Sign sign = f.sign_plus() ? Sign::MinusPlusRaw : Sign::MinusRaw;
    if (Option<usize> p = f.precision()) return decimal_exact(f, v, sign, *p);
    return decimal_shortest(f, v, sign, 1);
}

template <class T>
Result exponential(T v, Formatter& f, bool upper) {
    Sign sign = f.sign_plus() ? Sign::MinusPlus : Sign::Minus;
    if (Option<usize> p = f.precision()) {
        // One integral digit and p fraction digits; the largest count saturates instead of
        // wrapping to zero digits.
        usize ndigits = *p == static_cast<usize>(-1) ? *p : *p + 1;
        u8 buf[EXACT_BUF];
        PartBuf<6> parts;
        return emit(f, flt2dec::to_exact_exp_str(grisu::format_exact, v, sign, ndigits, upper, buf, parts));
    }
    u8 buf[flt2dec::MAX_SIG_DIGITS];
    PartBuf<6> parts;
    return emit(f, flt2dec::to_shortest_exp_str(grisu::format_shortest, v, sign, flt2dec::DecBounds{0, 0}, upper, buf, parts));
}

}  // namespace

Result Display<f64>::fmt(f64 v, Formatter& f) { return display(v, f); }
Result Display<f32>::fmt(f32 v, Formatter& f) { return display(v, f); }
Result Debug<f64>::fmt(f64 v, Formatter& f) { return debug(v, f); }
Result Debug<f32>::fmt(f32 v, Formatter& f) { return debug(v, f); }
Result LowerExp<f64>::fmt(f64 v, Formatter& f) { return exponential(v, f, false); }
Result LowerExp<f32>::fmt(f32 v, Formatter& f) { return exponential(v, f, false); }
Result UpperExp<f64>::fmt(f64 v, Formatter& f) { return exponential(v, f, true); }
Result UpperExp<f32>::fmt(f32 v, Formatter& f) { return exponential(v, f, true); }

}  // namespace kelp::core::fmt
