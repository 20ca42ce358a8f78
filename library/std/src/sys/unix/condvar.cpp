/*
 * Sets up a condition variable on the monotonic clock and turns relative timeouts into the
 * absolute deadline pthread expects. `init` and `wait_timeout` must use the same clock, or
 * deadlines would be compared with unrelated time.
 */
#include "std/src/sys/unix/condvar.h"

#include <cerrno>
#include <ctime>

#include "core/src/fmt/fmt.h"

namespace kelp::std::sys::unix::condvar {

void Condvar::init() {
    pthread_condattr_t attr;
    KELP_ASSERT_EQ(::pthread_condattr_init(&attr), 0);
    // Destroys the attributes on return and also when a later assertion unwinds.
    struct Destroy {
        pthread_condattr_t* a;
        ~Destroy() { (void)::pthread_condattr_destroy(a); }
    } destroy{&attr};
    KELP_ASSERT_EQ(::pthread_condattr_setclock(&attr, CLOCK_MONOTONIC), 0);
    KELP_ASSERT_EQ(::pthread_cond_init(&inner_, &attr), 0);
}

bool Condvar::wait_timeout(mutex::Mutex& m, Duration dur) {
    constexpr i64 MAX_SECS = 9223372036854775807;
    struct timespec now;
    KELP_ASSERT_EQ(::clock_gettime(CLOCK_MONOTONIC, &now), 0);
    // Both below 10^9: the sum fits.
    i64 nsec = static_cast<i64>(dur.subsec_nanos()) + now.tv_nsec;
    i64 sec = dur.as_secs() > static_cast<u64>(MAX_SECS) ? MAX_SECS : static_cast<i64>(dur.as_secs());
    struct timespec deadline;
    // Carries whole seconds out of `nsec`, then adds the current time: waiting 1.6 s at 5.7 s
    // gives nsec 1,300,000,000, so the deadline is 7 s and 300,000,000 ns. Overflow saturates
    // instead of wrapping into the past.
    if (__builtin_add_overflow(sec, nsec / 1'000'000'000, &sec) || __builtin_add_overflow(sec, now.tv_sec, &sec)) {
        deadline.tv_sec = MAX_SECS;
        deadline.tv_nsec = 999'999'999;
    } else {
        deadline.tv_sec = sec;
        deadline.tv_nsec = nsec % 1'000'000'000;
    }
    int r = ::pthread_cond_timedwait(&inner_, m.raw(), &deadline);
    KELP_ASSERT(r == ETIMEDOUT || r == 0);
    return r == 0;
}

}  // namespace kelp::std::sys::unix::condvar
