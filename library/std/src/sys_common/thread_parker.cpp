#include "std/src/sys_common/thread_parker.h"

#include "core/src/hint/hint.h"
#include "core/src/sync/atomic.h"
#include "std/src/sys/unix/thread.h"

namespace kelp::std::sys_common::thread_parker {

using sys::unix::futex::futex_wait;

namespace {
// A token often arrives within a few hundred nanoseconds (a hand-over between two running
// threads): waiting for it briefly in user space saves both the sleep and, since the state is
// not PARKED meanwhile, the unparker's wake call.
void spin_for_token(const core::sync::atomic::Atomic<i32>& state) {
    for (int i = 0; i < 16; ++i) {
        if (state.load(core::sync::atomic::Ordering::Relaxed) == Parker::NOTIFIED) return;
        core::hint::spin_loop();
    }
    // Then give the processor to the thread that will unpark us, should it share ours.
    for (int i = 0; i < 4; ++i) {
        if (state.load(core::sync::atomic::Ordering::Relaxed) == Parker::NOTIFIED) return;
        sys::unix::thread::Thread::yield_now();
    }
}
}  // namespace

void Parker::park() const {
    spin_for_token(state_);
    // NOTIFIED -> EMPTY consumes the token; EMPTY -> PARKED announces the sleep.
    if (state_.fetch_sub(1, core::sync::atomic::Ordering::Acquire) == NOTIFIED) return;
    for (;;) {
        futex_wait(state_, PARKED, None);
        i32 expected = NOTIFIED;
        if (state_.compare_exchange_strong(expected, EMPTY, core::sync::atomic::Ordering::Acquire, core::sync::atomic::Ordering::Relaxed))
            return;
    }
}

void Parker::park_timeout(Duration dur) const {
    if (state_.fetch_sub(1, core::sync::atomic::Ordering::Acquire) == NOTIFIED) return;
    futex_wait(state_, PARKED, Some(dur));
    // A swap rather than a store, so that it pairs with the release of a concurrent `unpark`.
    (void)state_.exchange(EMPTY, core::sync::atomic::Ordering::Acquire);
}

}  // namespace kelp::std::sys_common::thread_parker
