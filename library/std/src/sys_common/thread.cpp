/*
 * Works out the default stack size from the environment or the platform default and caches it in
 * one atomic word, which later calls read first.
 */
#include "std/src/sys_common/thread.h"

#include "core/src/num/parse.h"
#include "core/src/sync/atomic.h"
#include "std/src/env/env.h"
#include "std/src/sys/unix/thread.h"

namespace kelp::std::sys_common::thread {

namespace {
// 0: not computed yet; otherwise the size + 1.
constinit core::sync::atomic::Atomic<usize> MIN{0};
}  // namespace

usize min_stack() {
    usize cached = MIN.load(core::sync::atomic::Ordering::Relaxed);
    if (cached != 0) return cached - 1;
    usize amt = sys::unix::thread::DEFAULT_MIN_STACK_SIZE;
    if (Option<ffi::os_str::OsString> v = env::var_os("KELP_MIN_STACK")) {
        if (Option<::kelp::str> text = v->as_os_str().to_str()) {
            auto n = core::num::from_str_radix<usize>(*text, 10);
            // Text that fails to parse leaves the platform default in place.
            if (n.is_ok()) amt = n.value();
        }
    }
    // The shift by one lets a configured size of 0 be cached: it is stored as 1 and read back as
    // 0.
    MIN.store(amt + 1, core::sync::atomic::Ordering::Relaxed);
    return amt;
}

}  // namespace kelp::std::sys_common::thread
