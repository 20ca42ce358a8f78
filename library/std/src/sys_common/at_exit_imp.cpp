#include "std/src/sys_common/at_exit_imp.h"

#include "alloc/src/vec/vec.h"
#include "core/src/panicking/panicking.h"
#include "std/src/sys_common/mutex.h"

namespace kelp::std::sys_common::at_exit_imp {

namespace {
using Queue = Vec<Handler>;

// Never taken re-entrantly: handlers run with it released.
constinit mutex::StaticMutex LOCK;
// 0: no list yet; DONE: clean-up finished, nothing more is accepted; otherwise an owned Queue*.
constexpr usize DONE = 1;
constinit usize QUEUE = 0;
}  // namespace

bool push(Handler f) {
    {
        auto guard = LOCK.lock();
        if (QUEUE != DONE) {
            if (QUEUE == 0) QUEUE = reinterpret_cast<usize>(Box<Queue>::new_(Queue()).into_raw());
            reinterpret_cast<Queue*>(QUEUE)->push(::std::move(f));
            return true;
        }
    }
    // Refused: `f` is dropped here, after the lock, since its destructor may run any code.
    return false;
}

void cleanup() {
    for (usize i = 1; i <= ITERS; ++i) {
        usize queue;
        {
            auto guard = LOCK.lock();
            queue = QUEUE;
            QUEUE = i == ITERS ? DONE : 0;
        }
        if (queue == DONE) core::panicking::panic("assertion failed: queue != DONE");
        if (queue == 0) continue;
        // Owned from here: the list is freed however the handlers end, and the ones not yet run
        // are dropped uncalled if one of them panics.
        Box<Queue> list = Box<Queue>::from_raw(reinterpret_cast<Queue*>(queue));
        for (Handler& h : *list) ::std::move(h).call_once();
    }
}

}  // namespace kelp::std::sys_common::at_exit_imp
