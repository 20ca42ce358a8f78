/*
 * Reads the system clocks and does arithmetic on seconds and nanoseconds held apart. Each
 * operation carries or borrows at most one second, which keeps tv_nsec below 1,000,000,000. Both
 * clock types go through the same reading function and differ in the clock id they pass.
 */
#include "std/src/sys/unix/time.h"

#include <time.h>

#include "std/src/sys/unix/unix.h"

namespace kelp::std::sys::unix::time {

namespace {
constexpr i64 NSEC_PER_SEC = 1'000'000'000;

// self >= other. The seconds difference of two i64 always fits a u64.
Duration difference(const Timespec& a, const Timespec& b) {
    // Subtracting as unsigned avoids signed overflow: INT64_MAX minus INT64_MIN gives 2^64 - 1.
    u64 secs = static_cast<u64>(a.tv_sec) - static_cast<u64>(b.tv_sec);
    if (a.tv_nsec >= b.tv_nsec) return Duration::new_(secs, static_cast<u32>(a.tv_nsec - b.tv_nsec));
    // Borrows a second: 5 s 100 ns minus 3 s 200 ns gives 1 s 999,999,900 ns. As a >= b, secs is
    // at least 1 here.
    return Duration::new_(secs - 1, static_cast<u32>(a.tv_nsec + NSEC_PER_SEC - b.tv_nsec));
}
}  // namespace

Timespec Timespec::now(int clock) {
    struct timespec ts;
    // Only an invalid clock id can fail; that is a bug here, so it panics.
    cvt(::clock_gettime(static_cast<clockid_t>(clock), &ts)).unwrap();
    return {static_cast<i64>(ts.tv_sec), static_cast<i64>(ts.tv_nsec)};
}

Result<Duration, Duration> Timespec::sub_timespec(const Timespec& other) const {
    if (*this >= other) return Ok(difference(*this, other));
    return Err(difference(other, *this));
}

Option<Timespec> Timespec::checked_add_duration(const Duration& d) const {
    // Tested before the cast below, which would turn a larger count negative.
    if (d.as_secs() > static_cast<u64>(INT64_MAX)) return None;
    i64 secs;
    if (__builtin_add_overflow(tv_sec, static_cast<i64>(d.as_secs()), &secs)) return None;
    i64 nsec = tv_nsec + static_cast<i64>(d.subsec_nanos());
    // Two parts below a second sum to at most 1,999,999,998, so one carry is enough. That carry
    // can itself overflow the seconds.
    if (nsec >= NSEC_PER_SEC) {
        nsec -= NSEC_PER_SEC;
        if (__builtin_add_overflow(secs, i64{1}, &secs)) return None;
    }
    return Timespec{secs, nsec};
}

Option<Timespec> Timespec::checked_sub_duration(const Duration& d) const {
    if (d.as_secs() > static_cast<u64>(INT64_MAX)) return None;
    i64 secs;
    if (__builtin_sub_overflow(tv_sec, static_cast<i64>(d.as_secs()), &secs)) return None;
    i64 nsec = tv_nsec - static_cast<i64>(d.subsec_nanos());
    if (nsec < 0) {
        nsec += NSEC_PER_SEC;
        if (__builtin_sub_overflow(secs, i64{1}, &secs)) return None;
    }
    return Timespec{secs, nsec};
}

Instant Instant::now() { return Instant{Timespec::now(CLOCK_MONOTONIC)}; }

SystemTime SystemTime::now() { return SystemTime{Timespec::now(CLOCK_REALTIME)}; }

}  // namespace kelp::std::sys::unix::time
