// The platform condition variable: a `pthread_cond_t` on the monotonic clock, so that timed
// waits are immune to changes of the wall clock. Not copyable or movable (see mutex.h).
#pragma once

#include <pthread.h>

#include "core/src/time/duration.h"
#include "std/src/sys/unix/mutex.h"

namespace kelp::std::sys::unix::condvar {

using core::time::Duration;

class Condvar {
public:
    // All zero bytes; `init` must run once the object sits at its final address.
    constexpr Condvar() : inner_{} {}
    Condvar(const Condvar&) = delete;
    Condvar& operator=(const Condvar&) = delete;

    // Binds the condition variable to CLOCK_MONOTONIC. A failing C library call is an equality
    // assertion panic.
    KELP_API void init();
    void notify_one() { (void)::pthread_cond_signal(&inner_); }
    void notify_all() { (void)::pthread_cond_broadcast(&inner_); }
    // The caller holds `m`. May return spuriously.
    void wait(mutex::Mutex& m) { (void)::pthread_cond_wait(&inner_, m.raw()); }
    // Waits at most `dur` (a deadline beyond the clock's range waits until the range ends): true
    // when woken (or spuriously), false when the time ran out.
    KELP_API bool wait_timeout(mutex::Mutex& m, Duration dur);
    void destroy() { (void)::pthread_cond_destroy(&inner_); }

private:
    pthread_cond_t inner_;
};

}  // namespace kelp::std::sys::unix::condvar
