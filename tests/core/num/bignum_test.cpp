// The fixed-capacity big integers: every operation against u64/u128 models (Big8x3 reaches its
// carries and capacity quickly), the length rules, the debug form and the panics.
#include <compare>

#include "core/src/num/bignum.h"
#include "support/support.h"

using namespace kelp::prelude;
namespace bignum = kelp::core::num::bignum;
using bignum::Big32x40;
using bignum::Big8x3;

namespace {

// SplitMix64: the state advances by a fixed odd step and the output is a scrambled copy of it. A
// fixed seed makes the operands repeat from run to run of the same build.
struct Rng {
    u64 state;
    u64 operator()() {
        u64 z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

template <class B>
u128 value(const B& b) {
    u128 v = 0;
    // Reads the digits from the top down over the whole capacity, not just up to len, so a stray
    // digit above len can change the result. For Big32x40 only the low 128 bits are kept, since
    // higher digits are shifted out.
    for (usize i = B::CAPACITY; i-- > 0;) v = (v << B::BITS) | b.digit[i];
    return v;
}

usize bits(u128 v) {
    usize n = 0;
    // Counts shifts until nothing is left: 5 gives 3, and 0 gives 0, which matches bit_length of
    // zero.
    for (; v != 0; v >>= 1) ++n;
    return n;
}

// Builds a 128-bit value from two 64-bit halves, as from_u64 takes only one. mul_pow2 changes the
// upper half in place before the addition, so this helper itself depends on both operations.
Big32x40 big(u128 v) {
    Big32x40 b = Big32x40::from_u64(static_cast<u64>(v));
    Big32x40 hi = Big32x40::from_u64(static_cast<u64>(v >> 64));
    hi.mul_pow2(64);
    return b.add(hi);
}

// Invariant: no digit at or above len is set.
template <class B>
bool tidy(const B& b) {
    // Catches what value cannot see in a large number, such as a stray digit above the fourth
    // 32-bit one.
    for (usize i = b.len; i < B::CAPACITY; ++i)
        if (b.digit[i] != 0) return false;
    return true;
}

::std::string debug(const auto& b) { return ::std::string(KELP_FORMAT("{:?}", b).as_str().view()); }

TEST(Bignum, ConstructionLengths) {
    // Zero has two forms, length 0 from from_u64 and length 1 from from_small. Comparison goes by
    // value, so they must be equal although their lengths differ.
    EXPECT_EQ(Big32x40::from_u64(0).len, 0u);
    EXPECT_EQ(Big32x40::from_small(0).len, 1u);
    EXPECT_EQ(Big32x40::from_u64(0xFFFFFFFF).len, 1u);
    EXPECT_EQ(Big32x40::from_u64(0x100000000).len, 2u);
    for (const Big32x40& z : {Big32x40::from_u64(0), Big32x40::from_small(0)}) {
        EXPECT_TRUE(z.is_zero());
        EXPECT_EQ(z.bit_length(), 0u);
    }
    EXPECT_TRUE(Big32x40::from_u64(0) == Big32x40::from_small(0));
    EXPECT_EQ(Big32x40::from_u64(0) <=> Big32x40::from_small(0), ::std::strong_ordering::equal);
    EXPECT_EQ(Big8x3::from_u64(0xABCDEF).len, 3u);
    // 0x1000000 is 2^24 and needs a fourth 8-bit digit.
    EXPECT_PANIC(Big8x3::from_u64(0x1000000), "index out of bounds: the len is 3 but the index is 3");
}

// Random operands against 128-bit (Big32x40) and 64-bit (Big8x3) arithmetic.
TEST(Bignum, OperationsMatchIntegerModel) {
    Rng rng{1};
    for (int i = 0; i < 20000; ++i) {
        // The random shift varies the operand size from 1 to 128 bits, so that short and long
        // numbers are both common.
        u128 a = (u128(rng()) << 64 | rng()) >> (rng() % 128);
        u128 b = (u128(rng()) << 64 | rng()) >> (rng() % 128);
        u128 small = a >> 64;  // fits below 2^64 so products stay within 128 bits
        u32 d = static_cast<u32>(rng()) >> (rng() % 32);
        Big32x40 x = big(a), y = big(b);
        // The operations change their object, so each check works on a copy and leaves x intact.
        // If the sum passes 2^128, the model wraps and value drops the same high part, so the two
        // still agree.
        EXPECT_EQ(value(Big32x40(x).add(big(small))), a + small);
        EXPECT_EQ(value(Big32x40(x).add_small(d)), a + d);
        // A negative result cannot be represented and sub panics on it, hence the condition.
        if (a >= b) {
            EXPECT_EQ(value(Big32x40(x).sub(y)), a - b);
        }
        EXPECT_EQ(value(big(small).mul_small(d)), small * d);
        usize sh = rng() % 64;
        EXPECT_EQ(value(big(small).mul_pow2(sh)), small << sh);
        // The constant is 5^20, a little over 2^46. With a cut to 58 bits the product stays far
        // below 2^128.
        EXPECT_EQ(value(big(a >> 70).mul_pow5(20)), (a >> 70) * 95367431640625ull);
        Big32x40 p = big(small >> 10);
        // Both factors are cut to 54 bits, so the product has at most 108.
        EXPECT_EQ(value(p.mul_digits(big(b >> 74).digits())), (small >> 10) * (b >> 74));
        EXPECT_TRUE(tidy(p));
        if (d != 0) {
            // Dividing a copy keeps x unchanged for the division and comparison below.
            Big32x40 t = x;
            auto [q, r] = t.div_rem_small(d);
            EXPECT_EQ(value(q), a / d);
            EXPECT_EQ(r, a % d);
        }
        if (b != 0) {
            Big32x40 q, r;
            x.div_rem(y, q, r);
            EXPECT_EQ(value(q), a / b);
            EXPECT_EQ(value(r), a % b);
            EXPECT_TRUE(tidy(q) && tidy(r));
        }
        EXPECT_EQ(x <=> y, a <=> b);
        EXPECT_EQ(x.bit_length(), bits(a));
    }
    for (int i = 0; i < 20000; ++i) {
        // The shift binds tighter than the mask, so b is masked with 1 to 24 low bits and varies
        // in size, while a takes up to the full 24.
        u64 a = rng() & 0xFFFFFF, b = rng() & 0xFFFFFF >> (rng() % 24);
        u8 d = static_cast<u8>(rng());
        Big8x3 x = Big8x3::from_u64(a), y = Big8x3::from_u64(b);
        // The conditions here keep the result below 2^24, the limit of three 8-bit digits. Beyond
        // it the operation panics, which the next test checks separately.
        if (a + b < 0x1000000) {
            EXPECT_EQ(value(Big8x3(x).add(y)), a + b);
        }
        if (a + d < 0x1000000) {
            EXPECT_EQ(value(Big8x3(x).add_small(d)), a + d);
        }
        if (a >= b) {
            EXPECT_EQ(value(Big8x3(x).sub(y)), a - b);
        }
        if (a * d < 0x1000000) {
            EXPECT_EQ(value(Big8x3(x).mul_small(d)), a * d);
        }
        // 625 is 5^4, matching the exponent passed to mul_pow5.
        if (a * 625 < 0x1000000) {
            EXPECT_EQ(value(Big8x3(x).mul_pow5(4)), a * 625);
        }
        if (b != 0) {
            Big8x3 q, r;
            x.div_rem(y, q, r);
            EXPECT_EQ(value(q), a / b);
            EXPECT_EQ(value(r), a % b);
        }
        EXPECT_EQ(x <=> y, a <=> b);
    }
}

TEST(Bignum, CarriesAndLengthRules) {
    // A carry out of the top digit grows len; at the capacity it panics.
    Big8x3 a = Big8x3::from_u64(0xFFFF);
    a.add(Big8x3::from_small(1));
    EXPECT_EQ(a.len, 3u);
    EXPECT_EQ(value(a), 0x10000u);
    Big8x3 full = Big8x3::from_u64(0xFFFFFF);
    EXPECT_PANIC(Big8x3(full).add(Big8x3::from_small(1)), "index out of bounds: the len is 3 but the index is 3");
    EXPECT_PANIC(Big8x3(full).add_small(1), "index out of bounds: the len is 3 but the index is 3");
    EXPECT_PANIC(Big8x3(full).mul_small(2), "index out of bounds: the len is 3 but the index is 3");
    EXPECT_PANIC(Big8x3(full).mul_pow2(1), "index out of bounds: the len is 3 but the index is 3");
    EXPECT_PANIC(Big8x3(full).mul_pow5(1), "index out of bounds: the len is 3 but the index is 3");
    // 2^8 times 2^16 is 2^24, the smallest value that no longer fits.
    EXPECT_PANIC(Big8x3::from_u64(0x100).mul_digits(Big8x3::from_u64(0x10000).digits()),
                 "index out of bounds: the len is 3 but the index is 3");
    // add_small carries as far as it must and counts the digits it touched.
    Big8x3 c = Big8x3::from_u64(0xFF);
    c.add_small(1);
    EXPECT_EQ(c.len, 2u);
    Big8x3 z = Big8x3::from_u64(0);
    z.add_small(5);
    EXPECT_EQ(z.len, 1u);
    // sub of equal values keeps len; the zero digits at the top still count.
    Big32x40 s = Big32x40::from_u64(0x123456789);
    s.sub(Big32x40::from_u64(0x123456789));
    // The length is therefore not a sign of size: is_zero and bit_length have to look at the
    // digits.
    EXPECT_EQ(s.len, 2u);
    EXPECT_TRUE(s.is_zero());
    EXPECT_EQ(s.bit_length(), 0u);
    EXPECT_PANIC(Big32x40::from_small(1).sub(Big32x40::from_small(2)), "assertion failed: noborrow");
    // mul_pow2 moves whole digits by multiples of 32 bits and refuses the full capacity.
    Big32x40 m = Big32x40::from_u64(0x1234567890);
    EXPECT_TRUE(Big32x40(m).mul_pow2(0) == m);
    Big32x40 moved = Big32x40(m).mul_pow2(32);
    EXPECT_EQ(moved.len, 3u);
    EXPECT_EQ(moved.digit[0], 0u);
    EXPECT_EQ(moved.digit[1], 0x34567890u);
    // 1280 is 40 digits of 32 bits, and 24 below is 3 digits of 8 bits: a shift by the whole
    // capacity is refused whatever the value.
    EXPECT_PANIC(Big32x40(m).mul_pow2(1280), "assertion failed: digits < 40");
    EXPECT_PANIC(Big8x3(a).mul_pow2(24), "assertion failed: digits < 3");
    // A zero of length 0 stays zero under any shift (no digit before the array is read).
    Big32x40 zero = Big32x40::from_u64(0);
    zero.mul_pow2(3);
    EXPECT_TRUE(zero.is_zero());
    EXPECT_TRUE(tidy(zero));
    // 37 is one whole digit and 5 bits. The whole digit is counted in the length, so the zero now
    // has length 1.
    zero.mul_pow2(37);
    EXPECT_TRUE(zero.is_zero());
    EXPECT_EQ(zero.len, 1u);
    // mul_pow5 batches thirteen factors of five.
    EXPECT_TRUE(Big32x40::from_small(3).mul_pow5(13) == Big32x40::from_small(3).mul_small(1220703125));
    EXPECT_TRUE(Big32x40::from_small(3).mul_pow5(0) == Big32x40::from_small(3));
    // mul_digits whose driving (shorter, or other's on equal length) digits are all zero: len 0.
    Big32x40 y = Big32x40::from_u64(77);
    const u32 zeros[1] = {0};
    y.mul_digits(zeros);
    EXPECT_EQ(y.len, 0u);
    EXPECT_TRUE(y.is_zero());
}

TEST(Bignum, DivisionEdgeCases) {
    Big32x40 q, r;
    // 2^32 + 1 takes two digits, so the divisor is longer than the dividend 5. The quotient is 0,
    // and the remainder 5 still has length 2, with a zero digit on top.
    Big32x40 d = Big32x40::from_u64(0x100000001ull);
    Big32x40::from_small(5).div_rem(d, q, r);
    EXPECT_TRUE(q.is_zero());
    EXPECT_EQ(q.len, 1u);
    EXPECT_EQ(value(r), 5u);
    EXPECT_EQ(r.len, 2u);
    // Results may be written over an operand.
    Big32x40 x = big(u128(1) << 100);
    // x is both dividend and quotient, so the division must not lose dividend digits that it still
    // needs when it stores the result.
    x.div_rem(Big32x40::from_small(3), x, r);
    EXPECT_EQ(value(x), (u128(1) << 100) / 3);
    EXPECT_EQ(value(r), (u128(1) << 100) % 3);
    EXPECT_PANIC(Big32x40::from_small(1).div_rem(Big32x40::from_u64(0), q, r), "assertion failed: !d.is_zero()");
    EXPECT_PANIC(Big32x40::from_small(1).div_rem_small(0), "assertion failed: other > 0");
    EXPECT_PANIC(bignum::FullOps<u32>::full_div_rem(1, 0, 0), "attempt to divide by zero");
}

TEST(Bignum, DebugForm) {
    // Only the top digit is printed without padding. Each lower one is filled to its full width, 8
    // hex characters for 32 bits and 2 for 8 bits, or 0x1a here would read as a shorter number.
    EXPECT_EQ(debug(Big32x40::from_u64(0x10000001a)), "0x1_0000001a");
    EXPECT_EQ(debug(Big32x40::from_u64(0)), "0x0");
    EXPECT_EQ(debug(Big32x40::from_small(0)), "0x0");
    EXPECT_EQ(debug(Big8x3::from_u64(0x10203)), "0x1_02_03");
    Big32x40 s = Big32x40::from_u64(0x123456789);
    s.sub(Big32x40::from_u64(0x123456789));
    // The form follows the length, not the value: two zero digits left by sub are both shown.
    EXPECT_EQ(debug(s), "0x0_00000000");
}

TEST(Bignum, BrokenLengthPanicsWhenDigitsAreTaken) {
    Big32x40 b;
    // The length is a plain field that can be set from outside. One past the capacity of 40 must
    // be caught when the slice is made, before any digit beyond the array is read.
    b.len = 41;
    EXPECT_PANIC((void)b.digits(), "range end index 41 out of range for slice of length 40");
}

}  // namespace
