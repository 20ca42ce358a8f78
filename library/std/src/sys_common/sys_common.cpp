#include "std/src/sys_common/sys_common.h"

#include "core/src/sync/atomic.h"
#include "std/src/sync/once.h"
#include "std/src/sys/unix/thread.h"
#include "std/src/sys/unix/unix.h"
#include "std/src/sys_common/util.h"

namespace kelp::std::sys_common {

namespace {
constinit sync::Once CLEANUP;
// The thread id of the first thread on its way into `exit`; 0 before that. Never reset.
constinit core::sync::atomic::Atomic<usize> EXITING_THREAD{0};
}  // namespace

void cleanup() {
    CLEANUP.call_once([] {
        sys::unix::cleanup();
        at_exit_imp::cleanup();
    });
}

void unique_thread_exit() {
    usize self = sys::unix::thread::current_id();
    usize expected = 0;
    if (EXITING_THREAD.compare_exchange_strong(expected, self, core::sync::atomic::Ordering::AcqRel)) return;
    if (expected == self) util::abort("the process exited re-entrantly");
    // The C library's exit is not safe to enter twice; the first exit ends this thread too.
    sys::unix::thread::block_forever();
}

}  // namespace kelp::std::sys_common
