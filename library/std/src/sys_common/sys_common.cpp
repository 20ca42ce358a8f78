#include "std/src/sys_common/sys_common.h"

#include <sys/syscall.h>
#include <unistd.h>


#include "std/src/sync/once.h"
#include "std/src/sys_common/util.h"
#include "std/src/sys/unix/unix.h"
#include "core/src/sync/atomic.h"

namespace kelp::std::sys_common {

namespace {
constinit sync::Once CLEANUP;
// The thread id of the first thread on its way into `exit`; 0 before that. Never reset.
constinit core::sync::atomic::Atomic<long> EXITING_THREAD{0};
}  // namespace

void cleanup() {
    CLEANUP.call_once([] {
        sys::unix::cleanup();
        at_exit_imp::cleanup();
    });
}

void unique_thread_exit() {
    long self = ::syscall(SYS_gettid);
    long expected = 0;
    if (EXITING_THREAD.compare_exchange_strong(expected, self, core::sync::atomic::Ordering::AcqRel)) return;
    if (expected == self) util::abort("the process exited re-entrantly");
    // The C library's exit is not safe to enter twice; the first exit ends this thread too.
    for (;;) ::pause();
}

}  // namespace kelp::std::sys_common
