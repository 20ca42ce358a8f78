#include "std/src/panicking/panic_count.h"

namespace kelp::std::panicking::panic_count {

constinit ::std::atomic<usize> GLOBAL_PANIC_COUNT{0};

namespace {
// TODO(tls): move to the library's thread-local cells once they exist.
constinit thread_local usize LOCAL_PANIC_COUNT = 0;
}  // namespace

usize increase() {
    GLOBAL_PANIC_COUNT.fetch_add(1, ::std::memory_order_relaxed);
    return ++LOCAL_PANIC_COUNT;
}

usize decrease() {
    GLOBAL_PANIC_COUNT.fetch_sub(1, ::std::memory_order_relaxed);
    return --LOCAL_PANIC_COUNT;
}

usize get() { return LOCAL_PANIC_COUNT; }

KELP_NOINLINE bool is_zero_slow_path() { return LOCAL_PANIC_COUNT == 0; }

}  // namespace kelp::std::panicking::panic_count
