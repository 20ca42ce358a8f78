// Exact conversion of a decimal digit buffer by shifting it in binary steps of at most 60 bits
// until the value lies in [1/2, 1), then rounding 53 (or 24) bits out of it. Linear in the digits
// per step, independent of how long the input was.
#include "core/src/num/dec2flt/convert.h"
#include "core/src/num/dec2flt/table.h"

namespace kelp::core::num::dec2flt::detail {

namespace {

constexpr usize MAX_SHIFT = 60;
constexpr i32 DECIMAL_POINT_RANGE = 2047;

void trim(DigitBuffer& d) {
    while (d.num_digits > 0 && d.digits[d.num_digits - 1] == 0) --d.num_digits;
}

// A shift by about log2(10^n) bits: floor(n * log2(10)) for n up to 18.
usize shift_for(usize n) {
    constexpr u8 POWERS[19] = {0, 3, 6, 9, 13, 16, 19, 23, 26, 29, 33, 36, 39, 43, 46, 49, 53, 56, 59};
    return n < 19 ? POWERS[n] : MAX_SHIFT;
}

// How many digits a multiplication by 2^shift adds: k = floor(shift * log10(2)), or k + 1 when the
// digits are at least the digits of 5^shift.
usize new_digits_of_left_shift(const DigitBuffer& d, usize shift) {
    u16 entry = LEFT_SHIFT[shift];
    usize k = entry >> 11, begin = entry & 0x7FF, end = LEFT_SHIFT[shift + 1] & 0x7FF;
    for (usize i = 0; i < end - begin; ++i) {
        // Digits past the buffer's end are zeros, below the non-zero last digit of 5^shift.
        if (i >= d.num_digits) return k;
        u8 p = LEFT_SHIFT_POW5_DIGITS[begin + i];
        if (d.digits[i] != p) return d.digits[i] < p ? k : k + 1;
    }
    return k + 1;
}

// d *= 2^shift (shift <= 60).
void left_shift(DigitBuffer& d, usize shift) {
    if (d.num_digits == 0) return;
    usize added = new_digits_of_left_shift(d, shift);
    usize read = d.num_digits, write = d.num_digits + added;
    u64 n = 0;
    while (read != 0) {
        --read;
        --write;
        n += static_cast<u64>(d.digits[read]) << shift;
        u64 quotient = n / 10, remainder = n - 10 * quotient;
        if (write < DigitBuffer::MAX_DIGITS) d.digits[write] = static_cast<u8>(remainder);
        else if (remainder > 0) d.truncated = true;
        n = quotient;
    }
    while (n > 0) {
        --write;
        u64 quotient = n / 10, remainder = n - 10 * quotient;
        if (write < DigitBuffer::MAX_DIGITS) d.digits[write] = static_cast<u8>(remainder);
        else if (remainder > 0) d.truncated = true;
        n = quotient;
    }
    d.num_digits += added;
    if (d.num_digits > DigitBuffer::MAX_DIGITS) d.num_digits = DigitBuffer::MAX_DIGITS;
    d.decimal_point += static_cast<i32>(added);
    trim(d);
}

// d /= 2^shift (shift <= 60).
void right_shift(DigitBuffer& d, usize shift) {
    usize read = 0, write = 0;
    u64 n = 0;
    while ((n >> shift) == 0) {
        if (read < d.num_digits) {
            n = 10 * n + d.digits[read++];
        } else if (n == 0) {
            return;
        } else {
            while ((n >> shift) == 0) {
                n *= 10;
                ++read;
            }
            break;
        }
    }
    d.decimal_point -= static_cast<i32>(read) - 1;
    if (d.decimal_point < -DECIMAL_POINT_RANGE) {
        d.num_digits = 0;
        d.decimal_point = 0;
        d.truncated = false;
        return;
    }
    u64 mask = (u64{1} << shift) - 1;
    while (read < d.num_digits) {
        u8 digit = static_cast<u8>(n >> shift);
        n = 10 * (n & mask) + d.digits[read++];
        d.digits[write++] = digit;
    }
    while (n > 0) {
        u8 digit = static_cast<u8>(n >> shift);
        n = 10 * (n & mask);
        if (write < DigitBuffer::MAX_DIGITS) d.digits[write++] = digit;
        else if (digit > 0) d.truncated = true;
    }
    d.num_digits = write;
    trim(d);
}

// The value rounded to an integer (below 2^64), ties to even unless digits were dropped.
u64 round_to_integer(const DigitBuffer& d) {
    if (d.num_digits == 0 || d.decimal_point < 0) return 0;
    if (d.decimal_point > 18) return ~u64{0};
    usize dp = static_cast<usize>(d.decimal_point);
    u64 n = 0;
    for (usize i = 0; i < dp; ++i) n = 10 * n + (i < d.num_digits ? d.digits[i] : 0);
    bool up = false;
    if (dp < d.num_digits) {
        up = d.digits[dp] >= 5;
        if (d.digits[dp] == 5 && dp + 1 == d.num_digits) up = d.truncated || (dp > 0 && (d.digits[dp - 1] & 1) != 0);
    }
    return up ? n + 1 : n;
}

}  // namespace

template <class T>
typename rawfp::RawFloat<T>::Bits digit_buffer_to_bits(DigitBuffer& d) {
    using F = Format<T>;
    using Bits = typename rawfp::RawFloat<T>::Bits;
    constexpr Bits INF = static_cast<Bits>((F::MAX_EXP + F::BIAS + 1)) << F::MANT;
    if (d.num_digits == 0 || d.decimal_point < F::MIN_DP - 1) return 0;
    if (d.decimal_point > F::MAX_DP) return INF;

    i32 exp2 = 0;
    while (d.decimal_point > 0) {
        usize shift = shift_for(static_cast<usize>(d.decimal_point));
        right_shift(d, shift);
        if (d.decimal_point < -DECIMAL_POINT_RANGE) return 0;
        exp2 += static_cast<i32>(shift);
    }
    // Into [1/2, 1).
    while (d.decimal_point <= 0) {
        usize shift;
        if (d.decimal_point == 0) {
            if (d.digits[0] >= 5) break;
            shift = d.digits[0] < 2 ? 2 : 1;
        } else {
            shift = shift_for(static_cast<usize>(-d.decimal_point));
        }
        left_shift(d, shift);
        if (d.decimal_point > DECIMAL_POINT_RANGE) return INF;
        exp2 -= static_cast<i32>(shift);
    }
    // The leading bit's exponent; below the normal range the digits go right until it fits.
    --exp2;
    while (exp2 < F::MIN_NORMAL_EXP) {
        usize n = static_cast<usize>(F::MIN_NORMAL_EXP - exp2);
        if (n > MAX_SHIFT) n = MAX_SHIFT;
        right_shift(d, n);
        exp2 += static_cast<i32>(n);
    }
    if (exp2 > F::MAX_EXP) return INF;
    left_shift(d, F::MANT + 1);
    u64 mantissa = round_to_integer(d);
    if (mantissa >= u64{2} << F::MANT) {
        // Rounding carried into a new bit.
        right_shift(d, 1);
        ++exp2;
        mantissa = round_to_integer(d);
        if (exp2 > F::MAX_EXP) return INF;
    }
    Bits field = mantissa < (u64{1} << F::MANT) ? 0 : static_cast<Bits>(exp2 + F::BIAS);
    return static_cast<Bits>((field << F::MANT) | (static_cast<Bits>(mantissa) & ((Bits{1} << F::MANT) - 1)));
}

template u64 digit_buffer_to_bits<f64>(DigitBuffer&);
template u32 digit_buffer_to_bits<f32>(DigitBuffer&);

}  // namespace kelp::core::num::dec2flt::detail
