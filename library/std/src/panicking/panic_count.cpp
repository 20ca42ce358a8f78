#include "std/src/panicking/panic_count.h"

#include "core/src/cell/cell.h"
#include "core/src/sync/atomic.h"

namespace kelp::std::panicking::panic_count {

constinit core::sync::atomic::Atomic<usize> GLOBAL_PANIC_COUNT{0};

namespace {
// Constant-initialised and trivially destructible, so it needs no destructor registration and
// stays readable while the thread's other thread-locals are destroyed (a destructor may panic).
[[gnu::tls_model("initial-exec")]] constinit thread_local Cell<usize> LOCAL_PANIC_COUNT{0};
}  // namespace

usize increase() {
    GLOBAL_PANIC_COUNT.fetch_add(1, core::sync::atomic::Ordering::Relaxed);
    usize n = LOCAL_PANIC_COUNT.get() + 1;
    LOCAL_PANIC_COUNT.set(n);
    return n;
}

usize decrease() {
    GLOBAL_PANIC_COUNT.fetch_sub(1, core::sync::atomic::Ordering::Relaxed);
    usize n = LOCAL_PANIC_COUNT.get() - 1;
    LOCAL_PANIC_COUNT.set(n);
    return n;
}

usize get() { return LOCAL_PANIC_COUNT.get(); }

KELP_NOINLINE bool is_zero_slow_path() { return LOCAL_PANIC_COUNT.get() == 0; }

}  // namespace kelp::std::panicking::panic_count
