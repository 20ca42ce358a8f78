#include "core/src/num/dec2flt/algorithm.h"

#include "core/src/panicking/panicking.h"

namespace kelp::core::num::dec2flt::algorithm {

Fp power_of_ten(i16 e) {
    if (e < table::MIN_E) [[unlikely]]
        panicking::panic("assertion failed: e >= table::MIN_E");
    usize i = static_cast<usize>(e - table::MIN_E);
    if (i >= table::LEN) [[unlikely]]
        panicking::panic_bounds_check(i, table::LEN);
    return Fp{table::POWERS_F[i], table::POWERS_E[i]};
}

void make_ratio(bignum::Big32x40& x, bignum::Big32x40& y, i16 e, i16 k) {
    usize ea = static_cast<usize>(e < 0 ? -static_cast<i32>(e) : e);
    usize ka = static_cast<usize>(k < 0 ? -static_cast<i32>(k) : k);
    usize common = ea < ka ? ea : ka;
    if (e >= 0) {
        if (k >= 0) {
            // x = f * 10^e, y = m * 2^k
            x.mul_pow5(ea).mul_pow2(ea - common);
            y.mul_pow2(ka - common);
        } else {
            // x = f * 10^e * 2^|k|, y = m
            x.mul_pow5(ea).mul_pow2(ea + ka);
        }
    } else if (k >= 0) {
        // x = f, y = m * 10^|e| * 2^k
        y.mul_pow5(ea).mul_pow2(ka + ea);
    } else {
        // x = f * 2^|k|, y = m * 10^|e|
        x.mul_pow2(ka - common);
        y.mul_pow5(ea).mul_pow2(ea - common);
    }
}

}  // namespace kelp::core::num::dec2flt::algorithm
