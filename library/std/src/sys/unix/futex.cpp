/*
 * Puts threads to sleep on a 32-bit word and wakes them through raw futex system calls. The kernel
 * compares the word with `expected` before sleeping, so a waker that changes the word first and
 * then wakes is not missed.
 */
#include "std/src/sys/unix/futex.h"
#include "core/src/sync/atomic.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace kelp::std::sys::unix::futex {

static_assert(sizeof(core::sync::atomic::Atomic<i32>) == sizeof(i32), "the kernel sees the atomic's plain word");

void futex_wait(const core::sync::atomic::Atomic<i32>& word, i32 expected, Option<Duration> timeout) {
    struct timespec ts;
    struct timespec* tsp = nullptr;
    // `ts` is filled only when it is used; otherwise `tsp` stays null, which the kernel takes as
    // no limit.
    if (timeout.is_some() && timeout->as_secs() <= static_cast<u64>(INT64_MAX)) {
        ts.tv_sec = static_cast<time_t>(timeout->as_secs());
        ts.tv_nsec = static_cast<long>(timeout->subsec_nanos());
        tsp = &ts;
    }
    // Interrupts, time-outs and mismatches all just return.
    (void)::syscall(SYS_futex, reinterpret_cast<const i32*>(&word), FUTEX_WAIT | FUTEX_PRIVATE_FLAG, expected, tsp);
}

void futex_wake(const core::sync::atomic::Atomic<i32>& word) {
    (void)::syscall(SYS_futex, reinterpret_cast<const i32*>(&word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1);
}

}  // namespace kelp::std::sys::unix::futex
