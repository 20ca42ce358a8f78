/*
 * Arithmetic on unsigned integers of fixed capacity, held as N digits of type D with the least
 * significant first and `len` counting those in use. Digits at and above `len` have to stay zero:
 * addition, subtraction and comparison read past the shorter operand, and equality looks at the
 * whole array. `len` is only an upper bound, since top digits may become zero without it
 * shrinking. The operations change the number in place and panic when a result needs more than N
 * digits. Long division is built from the shift, comparison and subtraction here, and multiplying
 * by a power of five from repeated small multiplications.
 */
#include "core/src/num/bignum.h"

#include <bit>

#include "core/src/fmt/macros.h"
#include "core/src/fmt/num.h"
#include "core/src/slice/index.h"

namespace kelp::core::num::bignum {

namespace detail {
void divide_by_zero() { panicking::panic("attempt to divide by zero"); }

namespace {
[[noreturn]] KELP_COLD void len_out_of_range(usize len, usize cap) {
    slice::index::slice_end_index_len_fail(len, cap);
}

// The largest power of five that fits a digit, and its exponent.
template <class D>
constexpr ::std::pair<D, usize> largest_pow5() {
    u64 p = 1;
    usize e = 0;
    // With u8 digits p goes 1, 5, 25, 125 and stops because 625 exceeds 255, giving {125, 3}.
    // Counting in u64 leaves room for the product that fails the test.
    while (p * 5 <= static_cast<u64>(static_cast<D>(~D{0}))) {
        p *= 5;
        ++e;
    }
    return {static_cast<D>(p), e};
}
static_assert(largest_pow5<u32>().first == 1220703125u && largest_pow5<u32>().second == 13);
static_assert(largest_pow5<u8>().first == 125 && largest_pow5<u8>().second == 3);
}  // namespace
}  // namespace detail

namespace {
// digit[i], with the index-out-of-bounds panic beyond the capacity.
template <class D, usize N>
D& at(Big<D, N>& b, usize i) {
    // The test is against N, not `len`, because callers grow a number by writing the digit just
    // above `len`.
    if (i >= N) [[unlikely]]
        panicking::panic_bounds_check(i, N);
    return b.digit[i];
}
}  // namespace

template <class D, usize N>
Big<D, N> Big<D, N>::from_small(D v) {
    Big b;
    b.digit[0] = v;
    b.len = 1;
    return b;
}

// Zero gives `len` 0, while `from_small(0)` has `len` 1; the two still compare equal. With u8
// digits 0x1234 becomes {0x34, 0x12}.
template <class D, usize N>
Big<D, N> Big<D, N>::from_u64(u64 v) {
    Big b;
    usize sz = 0;
    while (v > 0) {
        at(b, sz) = static_cast<D>(v);
        // Shifting a u64 by 64 is undefined, so a digit that wide ends the loop by setting 0, and
        // the modulo keeps the unused shift valid.
        v = BITS >= 64 ? 0 : v >> (BITS % 64);
        ++sz;
    }
    b.len = sz;
    return b;
}

template <class D, usize N>
::std::span<const D> Big<D, N>::digits() const {
    if (len > N) [[unlikely]]
        detail::len_out_of_range(len, N);
    return {digit, len};
}

template <class D, usize N>
u8 Big<D, N>::get_bit(usize i) const {
    usize d = i / BITS;
    if (d >= N) [[unlikely]]
        panicking::panic_bounds_check(d, N);
    return static_cast<u8>((digit[d] >> (i % BITS)) & 1);
}

template <class D, usize N>
bool Big<D, N>::is_zero() const {
    // From the top: a non-zero value usually says so in its first digit looked at.
    auto ds = digits();
    for (usize i = ds.size(); i-- > 0;)
        if (ds[i] != 0) return false;
    return true;
}

template <class D, usize N>
usize Big<D, N>::bit_length() const {
    auto ds = digits();
    for (usize i = ds.size(); i-- > 0;) {
        // With u8 digits {0, 5}, digit 1 has 5 leading zeros, so the length is 8 + (8 - 5) = 11
        // bits.
        if (ds[i] != 0) return i * BITS + (BITS - static_cast<usize>(::std::countl_zero(ds[i])));
    }
    return 0;
}

template <class D, usize N>
Big<D, N>& Big<D, N>::add(const Big& other) {
    usize sz = len > other.len ? len : other.len;
    if (sz > N) [[unlikely]]
        detail::len_out_of_range(sz, N);
    bool carry = false;
    for (usize i = 0; i < sz; ++i) {
        auto [c, v] = FullOps<D>::full_add(digit[i], other.digit[i], carry);
        digit[i] = v;
        carry = c;
    }
    if (carry) {
        at(*this, sz) = 1;
        ++sz;
    }
    len = sz;
    return *this;
}

template <class D, usize N>
Big<D, N>& Big<D, N>::add_small(D v) {
    auto [carry, low] = FullOps<D>::full_add(digit[0], v, false);
    digit[0] = low;
    usize i = 1;
    // The carry may run past `len`: with u8 digits {255, 255} plus 1 becomes {0, 0, 1} and i ends
    // at 3, the new length.
    while (carry) {
        auto [c, w] = FullOps<D>::full_add(at(*this, i), 0, carry);
        digit[i] = w;
        carry = c;
        ++i;
    }
    if (i > len) len = i;
    return *this;
}

template <class D, usize N>
Big<D, N>& Big<D, N>::sub(const Big& other) {
    usize sz = len > other.len ? len : other.len;
    if (sz > N) [[unlikely]]
        detail::len_out_of_range(sz, N);
    // Adding the ones' complement with an initial carry, as a borrow chain in the wide type.
    using W = typename FullOps<D>::W;
    W borrow = 0;
    for (usize i = 0; i < sz; ++i) {
        W t = static_cast<W>(static_cast<W>(digit[i]) - static_cast<W>(other.digit[i]) - borrow);
        digit[i] = static_cast<D>(t);
        // A negative difference wraps and sets the bit just above the digit: for u8, 3 - 5 leaves
        // 0xFE in the digit and 1 in bit 8, the borrow for the next digit.
        borrow = static_cast<W>((t >> BITS) & 1);
    }
    bool noborrow = borrow == 0;
    if (!noborrow) [[unlikely]]
        panicking::panic("assertion failed: noborrow");
    len = sz;
    return *this;
}

template <class D, usize N>
Big<D, N>& Big<D, N>::mul_small(D v) {
    usize sz = digits().size();
    D carry = 0;
    for (usize i = 0; i < sz; ++i) {
        auto [c, w] = FullOps<D>::full_mul(digit[i], v, carry);
        digit[i] = w;
        carry = c;
    }
    if (carry > 0) {
        at(*this, sz) = carry;
        ++sz;
    }
    len = sz;
    return *this;
}

template <class D, usize N>
Big<D, N>& Big<D, N>::mul_pow2(usize bits) {
    usize d = bits / BITS;
    u32 b = static_cast<u32>(bits % BITS);
    if (d >= N) [[unlikely]] {
        if constexpr (N == 40) panicking::panic("assertion failed: digits < 40");
        else KELP_PANIC("assertion failed: digits < {}", N);
    }
    usize old = digits().size();
    // Runs from the top down, since going upwards would overwrite digits that have not been moved
    // yet.
    for (usize i = old; i-- > 0;) at(*this, i + d) = digit[i];
    for (usize i = 0; i < d; ++i) digit[i] = 0;
    usize sz = old + d;
    // A zero of length 0 has no digit to shift; only whole digits are counted.
    if (b == 0 || old == 0) {
        len = sz;
        return *this;
    }
    // b is at least 1 here, so the shift by BITS - b stays below the digit's width. The bits
    // pushed out must be saved before the top digit changes. With u8 digits, {0x81} shifted by 9
    // moves to {0, 0x81}, overflows by 1 and ends as {0, 0x02, 0x01}.
    D overflow = static_cast<D>(digit[sz - 1] >> (BITS - b));
    if (overflow > 0) at(*this, sz) = overflow;
    // Going downwards, digit[i - 1] still holds its unshifted value when its high bits are taken.
    for (usize i = sz - 1; i > d; --i)
        digit[i] = static_cast<D>((digit[i] << b) | (digit[i - 1] >> (BITS - b)));
    digit[d] = static_cast<D>(digit[d] << b);
    len = overflow > 0 ? sz + 1 : sz;
    return *this;
}

template <class D, usize N>
Big<D, N>& Big<D, N>::mul_pow5(usize e) {
    constexpr auto SMALL = detail::largest_pow5<D>();
    // For u32 digits e = 30 multiplies twice by 5^13 and leaves 5^4 = 625 for the last step; that
    // remainder always fits a digit because e is now below the table's exponent.
    while (e >= SMALL.second) {
        mul_small(SMALL.first);
        e -= SMALL.second;
    }
    D rest = 1;
    for (usize i = 0; i < e; ++i) rest = static_cast<D>(rest * 5);
    return mul_small(rest);
}

template <class D, usize N>
Big<D, N>& Big<D, N>::mul_digits(::std::span<const D> other) {
    // The product is collected apart because `mine` views this number's own digits, which are read
    // until the last row.
    D ret[N] = {};
    auto mine = digits();
    // The shorter operand drives the outer loop.
    ::std::span<const D> outer = mine.size() < other.size() ? mine : other;
    ::std::span<const D> inner = mine.size() < other.size() ? other : mine;
    usize retsz = 0;
    for (usize i = 0; i < outer.size(); ++i) {
        D a = outer[i];
        if (a == 0) continue;
        usize sz = inner.size();
        D carry = 0;
        for (usize j = 0; j < inner.size(); ++j) {
            if (i + j >= N) [[unlikely]]
                panicking::panic_bounds_check(i + j, N);
            // Product, old digit and carry together just fit two digits: for u8, 255 * 255 + 255 +
            // 255 = 65535.
            auto [c, v] = FullOps<D>::full_mul_add(a, inner[j], ret[i + j], carry);
            ret[i + j] = v;
            carry = c;
        }
        if (carry > 0) {
            if (i + sz >= N) [[unlikely]]
                panicking::panic_bounds_check(i + sz, N);
            ret[i + sz] = carry;
            ++sz;
        }
        if (retsz < i + sz) retsz = i + sz;
    }
    for (usize i = 0; i < N; ++i) digit[i] = ret[i];
    len = retsz;
    return *this;
}

template <class D, usize N>
::std::pair<Big<D, N>&, D> Big<D, N>::div_rem_small(D v) {
    if (v == 0) [[unlikely]]
        panicking::panic("assertion failed: other > 0");
    D borrow = 0;
    // From the top digit down, each remainder becomes the high half of the next dividend. With u8
    // digits, {5, 1} (261) divided by 10 gives 0 remainder 1, then 261 / 10 = 26 remainder 1.
    for (usize i = digits().size(); i-- > 0;) {
        auto [q, r] = FullOps<D>::full_div_rem(digit[i], v, borrow);
        digit[i] = q;
        borrow = r;
    }
    return {*this, borrow};
}

template <class D, usize N>
void Big<D, N>::div_rem(const Big& d_in, Big& q, Big& r) const {
    if (d_in.is_zero()) [[unlikely]]
        panicking::panic("assertion failed: !d.is_zero()");
    // q and r are cleared before self and d are read to the end: work on copies.
    const Big self = *this;
    const Big d = d_in;
    for (D& x : q.digit) x = 0;
    for (D& x : r.digit) x = 0;
    r.len = d.len;
    q.len = 1;
    bool q_is_zero = true;
    // Binary long division, one bit of the dividend at a time from the highest. For 5 / 3, r
    // becomes 1, then 2, then 5, which is reduced to 2 and sets quotient bit 0.
    for (usize i = self.bit_length(); i-- > 0;) {
        r.mul_pow2(1);
        r.digit[0] = static_cast<D>(r.digit[0] | self.get_bit(i));
        if (r >= d) {
            r.sub(d);
            usize idx = i / BITS;
            // The first quotient bit set is the highest, so it alone fixes the length; a zero
            // quotient keeps length 1.
            if (q_is_zero) {
                q.len = idx + 1;
                q_is_zero = false;
            }
            q.digit[idx] = static_cast<D>(q.digit[idx] | (D{1} << (i % BITS)));
        }
    }
}

template <class D, usize N>
bool Big<D, N>::operator==(const Big& other) const {
    // Compares the whole array and ignores `len`, so numbers that differ only in counted zero
    // digits are equal.
    for (usize i = 0; i < N; ++i)
        if (digit[i] != other.digit[i]) return false;
    return true;
}

template <class D, usize N>
::std::strong_ordering Big<D, N>::operator<=>(const Big& other) const {
    usize sz = len > other.len ? len : other.len;
    if (sz > N) [[unlikely]]
        detail::len_out_of_range(sz, N);
    for (usize i = sz; i-- > 0;) {
        if (digit[i] != other.digit[i]) return digit[i] < other.digit[i] ? ::std::strong_ordering::less : ::std::strong_ordering::greater;
    }
    return ::std::strong_ordering::equal;
}

template <class D, usize N>
core::fmt::Result Big<D, N>::fmt_debug(core::fmt::Formatter& f) const {
    usize sz = len < 1 ? 1 : len;
    if (sz > N) [[unlikely]]
        detail::len_out_of_range(sz, N);
    // The top digit is unpadded and the lower ones are filled to full width, so u8 digits {5, 1}
    // print as 0x1_05. A zero of length 0 still prints digit 0.
    auto r = f.write_fmt(KELP_FORMAT_ARGS("{:#x}", digit[sz - 1]));
    if (r.is_err()) return r;
    for (usize i = sz - 1; i-- > 0;) {
        if constexpr (BITS == 32) r = f.write_fmt(KELP_FORMAT_ARGS("_{:08x}", digit[i]));
        else if constexpr (BITS == 16) r = f.write_fmt(KELP_FORMAT_ARGS("_{:04x}", digit[i]));
        else r = f.write_fmt(KELP_FORMAT_ARGS("_{:02x}", digit[i]));
        if (r.is_err()) return r;
    }
    return r;
}

// The member bodies are defined in this file, so another digit type or capacity needs its own
// instantiation here to link.
template class Big<u32, 40>;
template class Big<u8, 3>;

}  // namespace kelp::core::num::bignum
