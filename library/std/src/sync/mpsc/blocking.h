// Blocking tokens: how a channel operation that must wait puts its thread to sleep and how the
// other side wakes it. `tokens()` makes a pair sharing one record: the `WaitToken` stays with the
// thread that blocks, the `SignalToken` goes to whoever will wake it.
#pragma once

#include <utility>

#include "alloc/src/sync/arc.h"
#include "core/src/sync/atomic.h"
#include "std/src/thread/handle.h"
#include "std/src/time/time.h"

namespace kelp::std::sync::mpsc::blocking {

struct Inner {
    thread::Thread thread;
    mutable core::sync::atomic::Atomic<bool> woken{false};
    explicit Inner(thread::Thread t) : thread(::std::move(t)) {}
};

class WaitToken;
class SignalToken;

// A fresh pair for the calling thread. Panics with the message of `thread::current()` once the
// thread's local data has been destroyed.
KELP_API ::std::pair<WaitToken, SignalToken> tokens(Location loc = Location::caller());

// The waking side; cloneable. A thread is woken at most once per token pair, however many
// holders signal.
class SignalToken {
public:
    // Wakes the waiting thread; true if this call did (false when it was already signalled).
    KELP_API bool signal() const;
    SignalToken clone() const { return SignalToken(inner_.clone()); }
    // Whether both belong to the same pair.
    bool same_pair(const WaitToken& w) const;

private:
    friend KELP_API ::std::pair<WaitToken, SignalToken> tokens(Location);
    explicit SignalToken(Arc<Inner> inner) : inner_(::std::move(inner)) {}
    Arc<Inner> inner_;
};

// The blocking side; belongs to the thread that made the pair.
class WaitToken {
public:
    // Parks until signalled (a signal that came first returns at once).
    KELP_API void wait() const;
    // Parks until signalled (true) or until the monotonic clock reaches `end` (false; at once when
    // `end` has passed and no signal came). Panics with the unwrapped OS error if the clock fails.
    KELP_API bool wait_max_until(time::Instant end) const;
    bool is_woken() const { return inner_->woken.load(core::sync::atomic::Ordering::Acquire); }

private:
    friend class SignalToken;
    friend KELP_API ::std::pair<WaitToken, SignalToken> tokens(Location);
    explicit WaitToken(Arc<Inner> inner) : inner_(::std::move(inner)) {}
    Arc<Inner> inner_;
};

inline bool SignalToken::same_pair(const WaitToken& w) const { return Arc<Inner>::ptr_eq(inner_, w.inner_); }

}  // namespace kelp::std::sync::mpsc::blocking
