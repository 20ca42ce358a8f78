// `Parker`: the one-token signal of a thread handle, on a private futex. Only its owner thread
// parks; any thread may unpark. A token left by `unpark` lets the next `park` return at once;
// at most one token is kept.
#pragma once

#include "core/src/sync/atomic.h"
#include "std/src/sys/unix/futex.h"

namespace kelp::std::sys_common::thread_parker {

using core::time::Duration;

class Parker {
public:
    static constexpr i32 EMPTY = 0;
    static constexpr i32 NOTIFIED = 1;
    static constexpr i32 PARKED = -1;

    constexpr Parker() = default;
    Parker(const Parker&) = delete;
    Parker& operator=(const Parker&) = delete;

    // Blocks until a token is there and consumes it; spurious wake-ups never return. What the
    // unparking thread wrote before `unpark` is visible afterwards.
    KELP_API void park() const;
    // As `park`, but returns after at most `dur` even without a token (or early, spuriously);
    // a token that arrived meanwhile is consumed.
    KELP_API void park_timeout(Duration dur) const;
    // Leaves the token and wakes the owner if it sleeps. Costs one atomic swap when it does not.
    void unpark() const {
        if (state_.exchange(NOTIFIED, core::sync::atomic::Ordering::Release) == PARKED) sys::unix::futex::futex_wake(state_);
    }

private:
    mutable core::sync::atomic::Atomic<i32> state_{EMPTY};
};

}  // namespace kelp::std::sys_common::thread_parker
