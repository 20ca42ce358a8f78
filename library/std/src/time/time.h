// Clocks: `Instant` (the monotonic clock, for measuring elapsed time), `SystemTime` (the wall
// clock, comparable with `UNIX_EPOCH`) and `SystemTimeError`; `Duration` is re-exported.
#pragma once

#include "core/src/time/duration.h"
#include "std/src/error/error.h"
#include "std/src/sys/unix/time.h"

namespace kelp::std::time {

using core::time::Duration;

namespace detail {
[[noreturn]] KELP_API void instant_later(Location loc);
[[noreturn]] KELP_API void overflow_adding_to_instant(Location loc);
[[noreturn]] KELP_API void overflow_subtracting_from_instant(Location loc);
}  // namespace detail

// A reading of the monotonic clock. Plain copyable value.
class Instant {
public:
    static Instant now() { return Instant(sys::unix::time::Instant::now()); }

    // self - earlier; panics with "supplied instant is later than self" when earlier is later.
    Duration duration_since(Instant earlier, Location loc = Location::caller()) const {
        Option<Duration> d = inner_.checked_sub_instant(earlier.inner_);
        if (!d) detail::instant_later(loc);
        return *d;
    }
    // None when earlier is later than self.
    Option<Duration> checked_duration_since(Instant earlier) const { return inner_.checked_sub_instant(earlier.inner_); }
    // Zero when earlier is later than self.
    Duration saturating_duration_since(Instant earlier) const {
        return checked_duration_since(earlier).unwrap_or(Duration::ZERO);
    }
    // The time since this reading (panics as `duration_since` if the clock went backwards).
    Duration elapsed(Location loc = Location::caller()) const { return now().duration_since(*this, loc); }
    // None when the result is not representable.
    Option<Instant> checked_add(Duration d) const {
        // Branches rather than map with a lambda: each would be instantiated in every includer.
        Option<sys::unix::time::Instant> i = inner_.checked_add_duration(d);
        if (i.is_none()) return None;
        return Instant(*i);
    }
    Option<Instant> checked_sub(Duration d) const {
        Option<sys::unix::time::Instant> i = inner_.checked_sub_duration(d);
        if (i.is_none()) return None;
        return Instant(*i);
    }

    // Panic with "overflow when adding duration to instant" / "overflow when subtracting duration
    // from instant"; `Instant - Instant` is `duration_since`. The panics name the caller.
    friend Instant operator+(Instant a, Located<Duration> d) {
        Option<Instant> r = a.checked_add(d.value);
        if (!r) detail::overflow_adding_to_instant(d.loc);
        return *r;
    }
    friend Instant operator-(Instant a, Located<Duration> d) {
        Option<Instant> r = a.checked_sub(d.value);
        if (!r) detail::overflow_subtracting_from_instant(d.loc);
        return *r;
    }
    friend Duration operator-(Instant a, Located<Instant> b) { return a.duration_since(b.value, b.loc); }
    Instant& operator+=(Located<Duration> d) { return *this = *this + d; }
    Instant& operator-=(Located<Duration> d) { return *this = *this - d; }

    friend bool operator==(const Instant&, const Instant&) = default;
    friend ::std::strong_ordering operator<=>(const Instant&, const Instant&) = default;

    const sys::unix::time::Instant& as_inner() const { return inner_; }
    static Instant from_inner(sys::unix::time::Instant i) { return Instant(i); }

private:
    explicit Instant(sys::unix::time::Instant i) : inner_(i) {}
    sys::unix::time::Instant inner_;
};

// By how much the second time of `SystemTime::duration_since` was later than the first.
// Display "second time provided was later than self"; debug form `SystemTimeError({duration:?})`.
class KELP_API SystemTimeError final : public ::kelp::std::error::Error {
public:
    explicit SystemTimeError(Duration d) : d_(d) {}
    Duration duration() const { return d_; }
    ::kelp::str description() const override { return "other time was not earlier than self"; }
    friend bool operator==(const SystemTimeError& a, const SystemTimeError& b) { return a.d_ == b.d_; }

    core::fmt::Result fmt(core::fmt::Formatter& f) const override;
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override;

private:
    Duration d_;
};

// A reading of the wall clock. Plain copyable value.
class SystemTime {
public:
    static SystemTime now() { return SystemTime(sys::unix::time::SystemTime::now()); }

    // Ok(self - earlier), or the error holding earlier - self when earlier is later.
    Result<Duration, SystemTimeError> duration_since(SystemTime earlier) const {
        Result<Duration, Duration> r = inner_.sub_time(earlier.inner_);
        if (r.is_err()) return Err(SystemTimeError(r.error()));
        return Ok(r.value());
    }
    // duration_since against now().
    Result<Duration, SystemTimeError> elapsed() const { return now().duration_since(*this); }
    Option<SystemTime> checked_add(Duration d) const {
        Option<sys::unix::time::SystemTime> t = inner_.checked_add_duration(d);
        if (t.is_none()) return None;
        return SystemTime(*t);
    }
    Option<SystemTime> checked_sub(Duration d) const {
        Option<sys::unix::time::SystemTime> t = inner_.checked_sub_duration(d);
        if (t.is_none()) return None;
        return SystemTime(*t);
    }

    // Panic as the `Instant` operators do.
    friend SystemTime operator+(SystemTime a, Located<Duration> d) {
        Option<SystemTime> r = a.checked_add(d.value);
        if (!r) detail::overflow_adding_to_instant(d.loc);
        return *r;
    }
    friend SystemTime operator-(SystemTime a, Located<Duration> d) {
        Option<SystemTime> r = a.checked_sub(d.value);
        if (!r) detail::overflow_subtracting_from_instant(d.loc);
        return *r;
    }
    SystemTime& operator+=(Located<Duration> d) { return *this = *this + d; }
    SystemTime& operator-=(Located<Duration> d) { return *this = *this - d; }

    friend bool operator==(const SystemTime&, const SystemTime&) = default;
    friend ::std::strong_ordering operator<=>(const SystemTime&, const SystemTime&) = default;

    const sys::unix::time::SystemTime& as_inner() const { return inner_; }
    static constexpr SystemTime from_inner(sys::unix::time::SystemTime t) { return SystemTime(t); }

private:
    constexpr explicit SystemTime(sys::unix::time::SystemTime t) : inner_(t) {}
    sys::unix::time::SystemTime inner_;
};

// The wall-clock time 1970-01-01 00:00:00 UTC.
inline constexpr SystemTime UNIX_EPOCH = SystemTime::from_inner(sys::unix::time::UNIX_EPOCH);

}  // namespace kelp::std::time

namespace kelp::core::fmt {
// The raw clock reading: `Instant { tv_sec: .., tv_nsec: .. }`.
template <>
struct Debug<std::sys::unix::time::Instant> {
    KELP_API static Result fmt(const std::sys::unix::time::Instant& i, Formatter& f);
};
// `SystemTime { tv_sec: .., tv_nsec: .. }`.
template <>
struct Debug<std::sys::unix::time::SystemTime> {
    KELP_API static Result fmt(const std::sys::unix::time::SystemTime& t, Formatter& f);
};
template <>
struct Debug<std::time::Instant> {
    static Result fmt(const std::time::Instant& i, Formatter& f) {
        return Debug<std::sys::unix::time::Instant>::fmt(i.as_inner(), f);
    }
};
template <>
struct Debug<std::time::SystemTime> {
    static Result fmt(const std::time::SystemTime& t, Formatter& f) {
        return Debug<std::sys::unix::time::SystemTime>::fmt(t.as_inner(), f);
    }
};
}  // namespace kelp::core::fmt

namespace kelp {
using std::time::Instant;
using std::time::SystemTime;
}
