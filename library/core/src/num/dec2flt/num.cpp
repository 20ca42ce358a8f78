/*
 * Turns decimal digits into a big integer and reads bits back out of it for rounding. The last two
 * functions are a pair: one takes the leading bits, the other weighs what was cut off.
 */
#include "core/src/num/dec2flt/num.h"

#include "core/src/panicking/panicking.h"

namespace kelp::core::num::dec2flt::num {

using bignum::Big32x40;

Big32x40 digits_to_big(::std::span<const u8> integral, ::std::span<const u8> fractional) {
    Big32x40 f = Big32x40::from_small(0);
    // The point's position is lost: "12" and "5" give 125, so the caller must account for
    // fractional.size().
    for (u8 c : integral) f.mul_small(10).add_small(static_cast<u32>(c - '0'));
    for (u8 c : fractional) f.mul_small(10).add_small(static_cast<u32>(c - '0'));
    return f;
}

u64 to_u64(const Big32x40& x) {
    if (x.bit_length() >= 64) [[unlikely]]
        panicking::panic("assertion failed: x.bit_length() < 64");
    auto d = x.digits();
    if (d.size() < 2) return d.empty() ? 0 : d[0];
    // Digits are 32 bits wide, least significant first.
    return static_cast<u64>(d[1]) << 32 | d[0];
}

u64 get_bits(const Big32x40& x, usize start, usize end) {
    if (end - start > 64) [[unlikely]]
        panicking::panic("assertion failed: end - start <= 64");
    u64 result = 0;
    // The test precedes the decrement, so i runs from end - 1 down to start, even when start is 0.
    for (usize i = end; i-- > start;) result = result << 1 | x.get_bit(i);
    return result;
}

::std::strong_ordering compare_with_half_ulp(const Big32x40& f, usize ones_place) {
    if (ones_place == 0) return ::std::strong_ordering::less;
    usize half_bit = ones_place - 1;
    if (f.get_bit(half_bit) == 0) return ::std::strong_ordering::less;
    for (usize i = 0; i < half_bit; ++i)
        if (f.get_bit(i) == 1) return ::std::strong_ordering::greater;
    return ::std::strong_ordering::equal;
}

}  // namespace kelp::core::num::dec2flt::num
