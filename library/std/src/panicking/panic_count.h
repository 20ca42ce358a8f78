// How many panics are in progress: in the whole process and on the current thread. A panic
// counts from its start until a catch boundary takes its payload.
#pragma once

#include "core/src/primitive.h"
#include "core/src/sync/atomic.h"

namespace kelp::std::panicking::panic_count {

// The sum of every thread's count. Only a fast path reads it, so relaxed order suffices.
extern KELP_API core::sync::atomic::Atomic<usize> GLOBAL_PANIC_COUNT;

// Raise / lower both counts; return the thread's new count.
KELP_API usize increase();
KELP_API usize decrease();
// The current thread's count.
KELP_API usize get();
// Whether the current thread's count is 0, found without thread-local storage while no thread
// anywhere is panicking.
KELP_API bool is_zero_slow_path();
inline bool is_zero() {
    if (KELP_LIKELY(GLOBAL_PANIC_COUNT.load(core::sync::atomic::Ordering::Relaxed) == 0)) return true;
    return is_zero_slow_path();
}

}  // namespace kelp::std::panicking::panic_count
