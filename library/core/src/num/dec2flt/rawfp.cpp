/*
 * Looks up exact powers of ten, rounds big integers to 64-bit significands and names float
 * categories. The rounding takes the top bits through `get_bits` and lets `compare_with_half_ulp`
 * judge the rest.
 */
#include "core/src/num/dec2flt/rawfp.h"

#include "core/src/num/dec2flt/num.h"
#include "core/src/panicking/panicking.h"

namespace kelp::core::num::dec2flt::rawfp {

namespace {
template <class T>
T short_pow10(usize e) {
    constexpr usize len = sizeof RawFloat<T>::SHORT_POW10 / sizeof(T);
    if (e >= len) [[unlikely]]
        panicking::panic_bounds_check(e, len);
    return RawFloat<T>::SHORT_POW10[e];
}
}  // namespace

f64 RawFloat<f64>::short_fast_pow10(usize e) { return short_pow10<f64>(e); }
f32 RawFloat<f32>::short_fast_pow10(usize e) { return short_pow10<f32>(e); }

Fp big_to_fp(const bignum::Big32x40& f) {
    usize end = f.bit_length();
    if (end == 0) [[unlikely]]
        panicking::panic("big_to_fp: unexpectedly, input is zero");
    usize start = end > 64 ? end - 64 : 0;
    u64 leading = num::get_bits(f, start, end);
    // The bits below `start` are cut off: a right shift by start, which is the exponent.
    i16 e = static_cast<i16>(start);
    // Inputs of at most 64 bits have start 0, compare as less and return here exactly: 1 becomes
    // 2^63 * 2^-63.
    Fp rounded_down = Fp{leading, e}.normalize();
    auto half = num::compare_with_half_ulp(f, start);
    // A tie goes to the even significand: 2^64 + 1 keeps 2^63, while 2^64 + 3 has the odd 2^63 + 1
    // and rounds up to 2^63 + 2.
    if (half < 0 || (half == 0 && leading % 2 == 0)) return rounded_down;
    // Adding 1 to all ones would wrap to 0; 2^64 * 2^e is written as 2^63 * 2^(e + 1) instead.
    if (leading == ~u64{0}) return Fp{u64{1} << 63, static_cast<i16>(e + 1)};
    return Fp{leading + 1, e}.normalize();
}

}  // namespace kelp::core::num::dec2flt::rawfp

namespace kelp::core::fmt {
Result Debug<core::num::FpCategory>::fmt(core::num::FpCategory c, Formatter& f) {
    switch (c) {
        case core::num::FpCategory::Nan: return f.write_str("Nan");
        case core::num::FpCategory::Infinite: return f.write_str("Infinite");
        case core::num::FpCategory::Zero: return f.write_str("Zero");
        case core::num::FpCategory::Subnormal: return f.write_str("Subnormal");
        case core::num::FpCategory::Normal: return f.write_str("Normal");
    }
    return Ok();
}
}  // namespace kelp::core::fmt
