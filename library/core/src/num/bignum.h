// Fixed-capacity unsigned big integers for the exact paths of float formatting and parsing:
// `Big32x40` (40 digits of 32 bits, 1,280 bits) and the small instance `Big8x3` that makes carries
// and capacity overflow easy to reach in tests. Nothing allocates; growing past the capacity panics.
#pragma once

#include <compare>
#include <span>
#include <utility>

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/panicking/panicking.h"

namespace kelp::core::num::bignum {

namespace detail {
template <class D>
struct Wide;
template <>
struct Wide<u8> {
    using type = u16;
};
template <>
struct Wide<u16> {
    using type = u32;
};
template <>
struct Wide<u32> {
    using type = u64;
};

[[noreturn]] KELP_API void divide_by_zero();
}  // namespace detail

// Digit arithmetic in the double-width type, split into (carry or high digit, low digit).
template <class D>
struct FullOps {
    using W = typename detail::Wide<D>::type;
    static constexpr u32 BITS = sizeof(D) * 8;

    // self + other + carry: (carry out, low digit).
    static constexpr ::std::pair<bool, D> full_add(D self, D other, bool carry) {
        W v = static_cast<W>(static_cast<W>(self) + static_cast<W>(other) + static_cast<W>(carry));
        return {(v >> BITS) != 0, static_cast<D>(v)};
    }
    // self * other + carry: (high digit, low digit).
    static constexpr ::std::pair<D, D> full_mul(D self, D other, D carry) {
        W v = static_cast<W>(static_cast<W>(self) * static_cast<W>(other) + static_cast<W>(carry));
        return {static_cast<D>(v >> BITS), static_cast<D>(v)};
    }
    // self * other + other2 + carry: (high digit, low digit); cannot overflow the wide type.
    static constexpr ::std::pair<D, D> full_mul_add(D self, D other, D other2, D carry) {
        W v = static_cast<W>(static_cast<W>(self) * static_cast<W>(other) + static_cast<W>(other2) +
                             static_cast<W>(carry));
        return {static_cast<D>(v >> BITS), static_cast<D>(v)};
    }
    // (borrow:self) / other: (quotient digit, remainder digit). The caller keeps borrow < other so
    // the quotient fits a digit. Panics with "attempt to divide by zero" when other is 0.
    static constexpr ::std::pair<D, D> full_div_rem(D self, D other, D borrow) {
        if (other == 0) detail::divide_by_zero();
        W lhs = static_cast<W>((static_cast<W>(borrow) << BITS) | static_cast<W>(self));
        W rhs = static_cast<W>(other);
        return {static_cast<D>(lhs / rhs), static_cast<D>(lhs % rhs)};
    }
};

// An unsigned integer of at most N digits of type D, least significant digit first. `len` bounds
// the digits in use (digits at or above it are zero; digits below it may be zero too, after
// `sub`). Every operation works in place and returns the receiver so that calls chain. Writing a
// digit at index N or beyond panics with the index-out-of-bounds message (length N).
template <class D, usize N>
class Big {
public:
    static constexpr u32 BITS = sizeof(D) * 8;
    static constexpr usize CAPACITY = N;

    usize len = 0;
    D digit[N] = {};

    // The single digit v (zero has len 1 here).
    static Big from_small(D v);
    // The digits of v: len 0 for 0, otherwise as many digits as v needs.
    static Big from_u64(u64 v);

    // digit[0..len]; panics with "range end index {len} out of range for slice of length {N}"
    // when len is above N.
    ::std::span<const D> digits() const;
    // Bit i (0 or 1); panics when i is beyond the capacity.
    u8 get_bit(usize i) const;
    bool is_zero() const;
    // One more than the index of the highest set bit; 0 for zero.
    usize bit_length() const;

    Big& add(const Big& other);
    Big& add_small(D v);
    // Requires self >= other; panics with "assertion failed: noborrow" otherwise. Zero digits left
    // at the top stay counted in len.
    Big& sub(const Big& other);
    Big& mul_small(D v);
    // Shifts left by `bits`; panics with "assertion failed: digits < N" for a shift of N digits or
    // more. Zero stays zero (and its len grows by whole digits only).
    Big& mul_pow2(usize bits);
    Big& mul_pow5(usize e);
    // Schoolbook product with the digits of another number.
    Big& mul_digits(::std::span<const D> other);
    // Divides in place by v and returns the receiver with the remainder; len is unchanged.
    // Panics with "assertion failed: other > 0" when v is 0.
    ::std::pair<Big&, D> div_rem_small(D v);
    // Long division: q = self / d and r = self % d (both overwritten; q and r may be the same
    // objects as self or d). Panics with "assertion failed: !d.is_zero()" when d is zero.
    void div_rem(const Big& d, Big& q, Big& r) const;

    // Equal when all N digits are equal; len is not consulted.
    bool operator==(const Big& other) const;
    // Compares the digits below the larger len from the top.
    ::std::strong_ordering operator<=>(const Big& other) const;

    // The top digit as "{:#x}", then "_" and each lower digit in lower-case hex padded to BITS / 4.
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
};

extern template class KELP_API Big<u32, 40>;
extern template class Big<u8, 3>;

// The big integer of the conversions.
using Big32x40 = Big<u32, 40>;
// The same definition at 8-bit digits and capacity 3, for tests of carries and overflow.
using Big8x3 = Big<u8, 3>;

}  // namespace kelp::core::num::bignum

namespace kelp::core::fmt {
template <class D, usize N>
struct Debug<core::num::bignum::Big<D, N>> {
    static Result fmt(const core::num::bignum::Big<D, N>& b, Formatter& f) { return b.fmt_debug(f); }
};
}  // namespace kelp::core::fmt
