/*
 * Pairs a sleeping thread with its waker through one shared record: the signaller sets a flag and
 * then unparks, while the waiter parks in a loop until it sees the flag.
 */
#include "std/src/sync/mpsc/blocking.h"
#include "core/src/sync/atomic.h"

namespace kelp::std::sync::mpsc::blocking {

::std::pair<WaitToken, SignalToken> tokens(Location loc) {
    Arc<Inner> inner = Arc<Inner>::make(thread::current(loc));
    Arc<Inner> other = inner.clone();
    return {WaitToken(::std::move(inner)), SignalToken(::std::move(other))};
}

// The exchange lets just one caller turn the flag from false to true, so later signals return
// false without unparking. The flag must be set before the unpark, or the woken thread would find
// it false and park again.
bool SignalToken::signal() const {
    bool expected = false;
    // Release: what the signaller did before is visible to the woken thread.
    if (!inner_->woken.compare_exchange_strong(expected, true, core::sync::atomic::Ordering::AcqRel, core::sync::atomic::Ordering::Acquire))
        return false;
    inner_->thread.unpark();
    return true;
}

void WaitToken::wait() const {
    while (!inner_->woken.load(core::sync::atomic::Ordering::Acquire)) thread::park();
}

bool WaitToken::wait_max_until(time::Instant end) const {
    while (!inner_->woken.load(core::sync::atomic::Ordering::Acquire)) {
        time::Instant now = time::Instant::now();
        if (now >= end) return false;
        // The check above keeps this difference positive; an early wake-up goes round again with
        // only the time left.
        thread::park_timeout(end - now);
    }
    return true;
}

}  // namespace kelp::std::sync::mpsc::blocking
