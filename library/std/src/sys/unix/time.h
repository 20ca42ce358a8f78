// Clock readings of the Unix layer: `Timespec` (the kernel's seconds and nanoseconds) with all the
// checked arithmetic the portable clocks use, and the monotonic and wall-clock readings on it.
#pragma once

#include <compare>

#include "core/src/result/result.h"
#include "core/src/time/duration.h"

namespace kelp::std::sys::unix::time {

using core::time::Duration;

struct Timespec {
    i64 tv_sec = 0;
    i64 tv_nsec = 0;  // always 0..=999,999,999

    static constexpr Timespec zero() { return {0, 0}; }
    // Reads `clock` with clock_gettime; a failure panics with the unwrapped OS error.
    KELP_API static Timespec now(int clock);

    // Ok(self - other) when self >= other, else Err(other - self).
    KELP_API Result<Duration, Duration> sub_timespec(const Timespec& other) const;
    // None when the result does not fit the signed seconds.
    KELP_API Option<Timespec> checked_add_duration(const Duration& d) const;
    KELP_API Option<Timespec> checked_sub_duration(const Duration& d) const;

    friend constexpr bool operator==(const Timespec&, const Timespec&) = default;
    friend constexpr ::std::strong_ordering operator<=>(const Timespec&, const Timespec&) = default;
};

// A reading of CLOCK_MONOTONIC.
struct Instant {
    Timespec t;

    KELP_API static Instant now();
    // The kernel's monotonic clock is relied on: readings are returned unchanged, never clamped.
    static constexpr bool actually_monotonic() { return true; }
    // None when other is later than self.
    Option<Duration> checked_sub_instant(const Instant& other) const { return t.sub_timespec(other.t).ok(); }
    Option<Instant> checked_add_duration(const Duration& d) const {
        // Branches rather than map with a lambda: each would be instantiated in every includer.
        Option<Timespec> x = t.checked_add_duration(d);
        if (x.is_none()) return None;
        return Instant{*x};
    }
    Option<Instant> checked_sub_duration(const Duration& d) const {
        Option<Timespec> x = t.checked_sub_duration(d);
        if (x.is_none()) return None;
        return Instant{*x};
    }
    friend constexpr bool operator==(const Instant&, const Instant&) = default;
    friend constexpr ::std::strong_ordering operator<=>(const Instant&, const Instant&) = default;
};

// A reading of CLOCK_REALTIME.
struct SystemTime {
    Timespec t;

    KELP_API static SystemTime now();
    // Ok(self - other), or Err(other - self) when other is later.
    Result<Duration, Duration> sub_time(const SystemTime& other) const { return t.sub_timespec(other.t); }
    Option<SystemTime> checked_add_duration(const Duration& d) const {
        Option<Timespec> x = t.checked_add_duration(d);
        if (x.is_none()) return None;
        return SystemTime{*x};
    }
    Option<SystemTime> checked_sub_duration(const Duration& d) const {
        Option<Timespec> x = t.checked_sub_duration(d);
        if (x.is_none()) return None;
        return SystemTime{*x};
    }
    friend constexpr bool operator==(const SystemTime&, const SystemTime&) = default;
    friend constexpr ::std::strong_ordering operator<=>(const SystemTime&, const SystemTime&) = default;
};

inline constexpr SystemTime UNIX_EPOCH{Timespec::zero()};

}  // namespace kelp::std::sys::unix::time
