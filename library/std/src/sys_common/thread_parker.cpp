#include "std/src/sys_common/thread_parker.h"

namespace kelp::std::sys_common::thread_parker {

using sys::unix::futex::futex_wait;

void Parker::park() const {
    // NOTIFIED -> EMPTY consumes the token; EMPTY -> PARKED announces the sleep.
    if (state_.fetch_sub(1, ::std::memory_order_acquire) == NOTIFIED) return;
    for (;;) {
        futex_wait(state_, PARKED, None);
        i32 expected = NOTIFIED;
        if (state_.compare_exchange_strong(expected, EMPTY, ::std::memory_order_acquire, ::std::memory_order_relaxed))
            return;
    }
}

void Parker::park_timeout(Duration dur) const {
    if (state_.fetch_sub(1, ::std::memory_order_acquire) == NOTIFIED) return;
    futex_wait(state_, PARKED, Some(dur));
    // A swap rather than a store, so that it pairs with the release of a concurrent `unpark`.
    (void)state_.exchange(EMPTY, ::std::memory_order_acquire);
}

}  // namespace kelp::std::sys_common::thread_parker
