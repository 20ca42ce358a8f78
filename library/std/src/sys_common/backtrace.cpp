#include "std/src/sys_common/backtrace.h"

#include "core/src/sync/atomic.h"
#include "std/src/env/env.h"
#include "std/src/sys/unix/thread.h"

namespace kelp::std::sys_common::backtrace {

namespace {
// 0: not read yet; 1: RuntimeDisabled; 2: Print(Short); 3: Print(Full).
constinit core::sync::atomic::Atomic<usize> ENABLED{0};

constinit mutex::StaticMutex LOCK;
// The holder of LOCK (its thread id), 0 when free. Only compared with the caller's own id, so
// relaxed order suffices: a thread always sees its own writes.
constinit core::sync::atomic::Atomic<usize> LOCK_OWNER{0};

usize self_id() { return sys::unix::thread::current_id(); }
}  // namespace

BacktraceLock lock() {
    mutex::StaticMutexGuard g = LOCK.lock();
    LOCK_OWNER.store(self_id(), core::sync::atomic::Ordering::Relaxed);
    return BacktraceLock(::std::move(g));
}

BacktraceLock::~BacktraceLock() { LOCK_OWNER.store(0, core::sync::atomic::Ordering::Relaxed); }

bool lock_held_by_current_thread() { return LOCK_OWNER.load(core::sync::atomic::Ordering::Relaxed) == self_id(); }

core::fmt::Result print(core::fmt::Write&, PrintFmt) { return Ok(); }

KelpBacktrace kelp_backtrace_env() {
    switch (ENABLED.load(core::sync::atomic::Ordering::Relaxed)) {
        case 1: return KelpBacktrace::runtime_disabled();
        case 2: return KelpBacktrace::print(PrintFmt::Short);
        case 3: return KelpBacktrace::print(PrintFmt::Full);
        default: break;
    }
    Option<ffi::os_str::OsString> value = env::var_os("KELP_BACKTRACE");
    KelpBacktrace setting = KelpBacktrace::print(PrintFmt::Short);
    usize cache = 2;
    if (value.is_none() || *value == ::kelp::str("0")) {
        setting = KelpBacktrace::runtime_disabled();
        cache = 1;
    } else if (*value == ::kelp::str("full")) {
        setting = KelpBacktrace::print(PrintFmt::Full);
        cache = 3;
    }
    ENABLED.store(cache, core::sync::atomic::Ordering::Relaxed);
    return setting;
}

}  // namespace kelp::std::sys_common::backtrace

extern "C" __attribute__((noinline)) void __kelp_end_short_backtrace(void (*f)(void*), void* data) {
    f(data);
    // Keeps this frame on the stack: a tail call would remove the marker.
    __asm__ volatile("" ::: "memory");
}

extern "C" __attribute__((noinline)) void __kelp_begin_short_backtrace(void (*f)(void*), void* data) {
    f(data);
    __asm__ volatile("" ::: "memory");
}
