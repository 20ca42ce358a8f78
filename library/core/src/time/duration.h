// `Duration`: a span of time as whole seconds and nanoseconds, with checked, saturating and
// panicking arithmetic.
#pragma once

#include <compare>

#include "core/src/fmt/traits.h"
#include "core/src/option/option.h"

namespace kelp::core::time {

namespace detail {
[[noreturn]] KELP_API void overflow_in_new(Location loc);
[[noreturn]] KELP_API void overflow_adding(Location loc);
[[noreturn]] KELP_API void overflow_subtracting(Location loc);
[[noreturn]] KELP_API void overflow_multiplying(Location loc);
[[noreturn]] KELP_API void divide_by_zero(Location loc);
}  // namespace detail

class Duration {
public:
    static constexpr u32 NANOS_PER_SEC = 1'000'000'000;
    static constexpr u32 NANOS_PER_MILLI = 1'000'000;
    static constexpr u32 NANOS_PER_MICRO = 1'000;

    // Zero.
    constexpr Duration() = default;

    // `secs` seconds plus `nanos` nanoseconds; a billion nanoseconds or more carry into the
    // seconds. Panics with "overflow in Duration::new" when the carry overflows the seconds.
    static constexpr Duration new_(u64 secs, u32 nanos, Location loc = Location::caller()) {
        if (nanos < NANOS_PER_SEC) return Duration(secs, nanos);
        u64 total;
        if (__builtin_add_overflow(secs, static_cast<u64>(nanos / NANOS_PER_SEC), &total)) detail::overflow_in_new(loc);
        return Duration(total, nanos % NANOS_PER_SEC);
    }
    static constexpr Duration from_secs(u64 secs) { return Duration(secs, 0); }
    static constexpr Duration from_millis(u64 millis) {
        return Duration(millis / 1000, static_cast<u32>(millis % 1000) * NANOS_PER_MILLI);
    }
    static constexpr Duration from_micros(u64 micros) {
        return Duration(micros / 1'000'000, static_cast<u32>(micros % 1'000'000) * NANOS_PER_MICRO);
    }
    static constexpr Duration from_nanos(u64 nanos) {
        return Duration(nanos / NANOS_PER_SEC, static_cast<u32>(nanos % NANOS_PER_SEC));
    }

    static const Duration ZERO;
    // 2^64 - 1 seconds and 999,999,999 nanoseconds.
    static const Duration MAX;

    constexpr bool is_zero() const { return secs_ == 0 && nanos_ == 0; }
    constexpr u64 as_secs() const { return secs_; }
    constexpr u32 subsec_millis() const { return nanos_ / NANOS_PER_MILLI; }
    constexpr u32 subsec_micros() const { return nanos_ / NANOS_PER_MICRO; }
    constexpr u32 subsec_nanos() const { return nanos_; }
    constexpr u128 as_millis() const { return static_cast<u128>(secs_) * 1000 + nanos_ / NANOS_PER_MILLI; }
    constexpr u128 as_micros() const { return static_cast<u128>(secs_) * 1'000'000 + nanos_ / NANOS_PER_MICRO; }
    constexpr u128 as_nanos() const { return static_cast<u128>(secs_) * NANOS_PER_SEC + nanos_; }
    constexpr f64 as_secs_f64() const { return static_cast<f64>(secs_) + static_cast<f64>(nanos_) / 1e9; }
    constexpr f32 as_secs_f32() const { return static_cast<f32>(secs_) + static_cast<f32>(nanos_) / 1e9f; }

    // None when the sum exceeds `MAX`.
    Option<Duration> checked_add(Duration rhs) const { return wrap(add_into(*this, rhs)); }
    // None when rhs is longer than self.
    Option<Duration> checked_sub(Duration rhs) const { return wrap(sub_into(*this, rhs)); }
    // None when the product exceeds `MAX`.
    Option<Duration> checked_mul(u32 rhs) const { return wrap(mul_into(*this, rhs)); }
    // None when rhs is zero. Truncates to whole nanoseconds.
    Option<Duration> checked_div(u32 rhs) const {
        if (rhs == 0) return None;
        return div_by(*this, rhs);
    }
    constexpr Duration saturating_add(Duration rhs) const { return add_into(*this, rhs).value_or(MAX_VALUE()); }
    constexpr Duration saturating_sub(Duration rhs) const { return sub_into(*this, rhs).value_or(Duration()); }
    constexpr Duration saturating_mul(u32 rhs) const { return mul_into(*this, rhs).value_or(MAX_VALUE()); }

    // The operators panic with "overflow when adding durations", "overflow when subtracting
    // durations", "overflow when multiplying duration by scalar" and "divide by zero error when
    // dividing duration by scalar", at the caller's location (recorded with the right operand).
    friend constexpr Duration operator+(Duration a, Located<Duration> b) {
        Maybe r = add_into(a, b.value);
        if (!r.ok) detail::overflow_adding(b.loc);
        return r.get();
    }
    friend constexpr Duration operator-(Duration a, Located<Duration> b) {
        Maybe r = sub_into(a, b.value);
        if (!r.ok) detail::overflow_subtracting(b.loc);
        return r.get();
    }
    friend constexpr Duration operator*(Duration a, Located<u32> n) {
        Maybe r = mul_into(a, n.value);
        if (!r.ok) detail::overflow_multiplying(n.loc);
        return r.get();
    }
    friend constexpr Duration operator*(Located<u32> n, Duration a) {
        Maybe r = mul_into(a, n.value);
        if (!r.ok) detail::overflow_multiplying(n.loc);
        return r.get();
    }
    friend constexpr Duration operator/(Duration a, Located<u32> n) {
        if (n.value == 0) detail::divide_by_zero(n.loc);
        return div_by(a, n.value);
    }
    constexpr Duration& operator+=(Located<Duration> b) { return *this = *this + b; }
    constexpr Duration& operator-=(Located<Duration> b) { return *this = *this - b; }
    constexpr Duration& operator*=(Located<u32> n) { return *this = *this * n; }
    constexpr Duration& operator/=(Located<u32> n) { return *this = *this / n; }

    // Ordered by seconds, then nanoseconds.
    friend constexpr bool operator==(Duration, Duration) = default;
    friend constexpr ::std::strong_ordering operator<=>(Duration, Duration) = default;

private:
    constexpr Duration(u64 secs, u32 nanos) : secs_(secs), nanos_(nanos) {}
    static constexpr Duration MAX_VALUE() { return Duration(~u64{0}, NANOS_PER_SEC - 1); }

    // A result usable in constant expressions (Option is not a literal type).
    struct Maybe {
        u64 secs;
        u32 nanos;
        bool ok;
        constexpr Duration get() const { return Duration(secs, nanos); }
        constexpr Duration value_or(Duration fallback) const { return ok ? get() : fallback; }
    };
    static Option<Duration> wrap(Maybe m) {
        if (m.ok) return m.get();
        return None;
    }
    static constexpr Maybe add_into(Duration a, Duration b) {
        u64 secs;
        if (__builtin_add_overflow(a.secs_, b.secs_, &secs)) return {0, 0, false};
        u32 nanos = a.nanos_ + b.nanos_;
        if (nanos >= NANOS_PER_SEC) {
            nanos -= NANOS_PER_SEC;
            if (__builtin_add_overflow(secs, u64{1}, &secs)) return {0, 0, false};
        }
        return {secs, nanos, true};
    }
    static constexpr Maybe sub_into(Duration a, Duration b) {
        u64 secs;
        if (__builtin_sub_overflow(a.secs_, b.secs_, &secs)) return {0, 0, false};
        u32 nanos;
        if (a.nanos_ >= b.nanos_) {
            nanos = a.nanos_ - b.nanos_;
        } else {
            if (__builtin_sub_overflow(secs, u64{1}, &secs)) return {0, 0, false};
            nanos = a.nanos_ + NANOS_PER_SEC - b.nanos_;
        }
        return {secs, nanos, true};
    }
    static constexpr Maybe mul_into(Duration a, u32 n) {
        u64 total_nanos = static_cast<u64>(a.nanos_) * n;
        u64 secs;
        if (__builtin_mul_overflow(a.secs_, static_cast<u64>(n), &secs)) return {0, 0, false};
        if (__builtin_add_overflow(secs, total_nanos / NANOS_PER_SEC, &secs)) return {0, 0, false};
        return {secs, static_cast<u32>(total_nanos % NANOS_PER_SEC), true};
    }
    // n > 0. The seconds left over and the nanoseconds are divided together, so that the result
    // is the exact quotient rounded down: (carry * 1e9 + nanos) < n * 1e9 < 2^63, and the quotient
    // stays below a second.
    static constexpr Duration div_by(Duration a, u32 n) {
        u64 secs = a.secs_ / n;
        u64 carry = a.secs_ - secs * n;
        return Duration(secs, static_cast<u32>((carry * NANOS_PER_SEC + a.nanos_) / n));
    }

    u64 secs_ = 0;
    u32 nanos_ = 0;  // always below NANOS_PER_SEC
};

inline constexpr Duration Duration::ZERO = Duration();
inline constexpr Duration Duration::MAX = Duration::MAX_VALUE();

namespace detail {
// The debug text of a duration without its unit padding: an optional "+", the integer part, and
// the fraction, then `zeros` further '0' digits (precisions above 9), then `unit`.
struct DebugText {
    char head[1 + 40 + 1 + 9];
    usize head_len;
    usize zeros;
    ::kelp::str unit;
};
// The value in the largest unit that is at least 1 (s, ms, µs, ns), with `precision` fraction
// digits (as many as needed when none), rounded half up; a carry may reach the integer part.
KELP_API DebugText debug_text(Duration d, Option<usize> precision, bool sign_plus);
}  // namespace detail

}  // namespace kelp::core::time

namespace kelp::core::fmt {
// The value in the largest unit that is at least 1 (s, ms, µs, ns) with as many fraction digits
// as needed, or `precision` of them rounded half up; "+" first with sign_plus. Width, fill and
// alignment (default left) apply to the whole text.
template <>
struct Debug<time::Duration> {
    KELP_API static Result fmt(const time::Duration& d, Formatter& f);
};
}  // namespace kelp::core::fmt

namespace kelp {
using core::time::Duration;
}
