#include "std/src/sys_common/thread.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/src/num/parse.h"
#include "core/src/str/converts.h"
#include "std/src/sys/unix/thread.h"

namespace kelp::std::sys_common::thread {

namespace {
// 0: not computed yet; otherwise the size + 1.
constinit ::std::atomic<usize> MIN{0};
}  // namespace

usize min_stack() {
    usize cached = MIN.load(::std::memory_order_relaxed);
    if (cached != 0) return cached - 1;
    usize amt = sys::unix::thread::DEFAULT_MIN_STACK_SIZE;
    // TODO(env): read through the environment module (and its lock) once it exists.
    if (const char* v = ::getenv("KELP_MIN_STACK")) {
        auto text = core::str::converts::from_utf8({reinterpret_cast<const u8*>(v), ::strlen(v)});
        if (text.is_ok()) {
            auto n = core::num::from_str_radix<usize>(text.value(), 10);
            if (n.is_ok()) amt = n.value();
        }
    }
    MIN.store(amt + 1, ::std::memory_order_relaxed);
    return amt;
}

}  // namespace kelp::std::sys_common::thread
