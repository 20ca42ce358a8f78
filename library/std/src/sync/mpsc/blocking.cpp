#include "std/src/sync/mpsc/blocking.h"

namespace kelp::std::sync::mpsc::blocking {

::std::pair<WaitToken, SignalToken> tokens(Location loc) {
    Arc<Inner> inner = Arc<Inner>::make(thread::current(loc));
    Arc<Inner> other = inner.clone();
    return {WaitToken(::std::move(inner)), SignalToken(::std::move(other))};
}

bool SignalToken::signal() const {
    bool expected = false;
    // Release: what the signaller did before is visible to the woken thread.
    if (!inner_->woken.compare_exchange_strong(expected, true, ::std::memory_order_acq_rel, ::std::memory_order_acquire))
        return false;
    inner_->thread.unpark();
    return true;
}

void WaitToken::wait() const {
    while (!inner_->woken.load(::std::memory_order_acquire)) thread::park();
}

bool WaitToken::wait_max_until(time::Instant end) const {
    while (!inner_->woken.load(::std::memory_order_acquire)) {
        time::Instant now = time::Instant::now();
        if (now >= end) return false;
        thread::park_timeout(end - now);
    }
    return true;
}

}  // namespace kelp::std::sync::mpsc::blocking
