/*
 * Paces a wait by the caller's step counter: steps 0 to 5 spin 1 to 32 times, later ones yield.
 */
#include "std/src/sync/mpsc/shared.h"

#include "std/src/sys/unix/thread.h"

namespace kelp::std::sync::mpsc::shared::detail {

void snooze(u32& step) {
    if (step < 6) {
        for (u32 i = 0; i < (1u << step); ++i) core::hint::spin_loop();
    } else {
        sys::unix::thread::Thread::yield_now();
    }
    if (step < 10) ++step;
}

}  // namespace kelp::std::sync::mpsc::shared::detail
