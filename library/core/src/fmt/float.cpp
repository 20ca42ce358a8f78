#include "core/src/fmt/float.h"

#include "core/src/fmt/parts.h"
#include "core/src/num/flt2dec/flt2dec.h"

namespace kelp::core::fmt {

namespace {

namespace flt2dec = core::num::flt2dec;
namespace grisu = core::num::flt2dec::strategy::grisu;
using flt2dec::Sign;

// Exact digits of any f64 (or f32) fit: the longest expansion has 767 significant digits.
constexpr usize EXACT_BUF = 1024;

template <class T>
Result decimal_exact(Formatter& f, T v, Sign sign, usize precision) {
    u8 buf[EXACT_BUF];
    Part parts[4];
    return f.pad_formatted_parts(flt2dec::to_exact_fixed_str(grisu::format_exact, v, sign, precision, buf, parts));
}

template <class T>
Result decimal_shortest(Formatter& f, T v, Sign sign, usize min_precision) {
    u8 buf[flt2dec::MAX_SIG_DIGITS];
    Part parts[4];
    return f.pad_formatted_parts(flt2dec::to_shortest_str(grisu::format_shortest, v, sign, min_precision, buf, parts));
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
        Part parts[6];
        return f.pad_formatted_parts(flt2dec::to_exact_exp_str(grisu::format_exact, v, sign, ndigits, upper, buf, parts));
    }
    u8 buf[flt2dec::MAX_SIG_DIGITS];
    Part parts[6];
    return f.pad_formatted_parts(
        flt2dec::to_shortest_exp_str(grisu::format_shortest, v, sign, flt2dec::DecBounds{0, 0}, upper, buf, parts));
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
