#include "core/src/num/dec2flt/rawfp.h"

#include "core/src/num/dec2flt/num.h"
#include "core/src/panicking/panicking.h"

namespace kelp::core::num::dec2flt::rawfp {

namespace {
constexpr f64 F64_POW10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr f32 F32_POW10[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
}  // namespace

f64 RawFloat<f64>::short_fast_pow10(usize e) {
    if (e >= 23) [[unlikely]]
        panicking::panic_bounds_check(e, 23);
    return F64_POW10[e];
}

f32 RawFloat<f32>::short_fast_pow10(usize e) {
    if (e >= 11) [[unlikely]]
        panicking::panic_bounds_check(e, 11);
    return F32_POW10[e];
}

Fp big_to_fp(const bignum::Big32x40& f) {
    usize end = f.bit_length();
    if (end == 0) [[unlikely]]
        panicking::panic("big_to_fp: unexpectedly, input is zero");
    usize start = end > 64 ? end - 64 : 0;
    u64 leading = num::get_bits(f, start, end);
    // The bits below `start` are cut off: a right shift by start, which is the exponent.
    i16 e = static_cast<i16>(start);
    Fp rounded_down = Fp{leading, e}.normalize();
    auto half = num::compare_with_half_ulp(f, start);
    if (half < 0 || (half == 0 && leading % 2 == 0)) return rounded_down;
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
