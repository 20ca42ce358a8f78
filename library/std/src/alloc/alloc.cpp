/*
 * Keeps the process-wide allocation-error hook and handles a failed allocation: `__kg_oom`
 * forwards to `kelp_oom`, which runs the hook or the default report and then aborts. It also holds
 * the reallocation path that moves a block by hand.
 */
#include "std/src/alloc/alloc.h"

#include <cstring>

#include "core/src/fmt/num.h"

#include "core/src/sync/atomic.h"
#include "std/src/process/abort.h"
#include "std/src/sys_common/util.h"

namespace kelp::std::alloc {

namespace {
// Null stands for the default report.
constinit core::sync::atomic::Atomic<AllocErrorHook> HOOK{nullptr};
}  // namespace

core::fmt::Result System::fmt_debug(core::fmt::Formatter& f) const { return f.write_str("System"); }

void set_alloc_error_hook(AllocErrorHook hook) { HOOK.exchange(hook, core::sync::atomic::Ordering::SeqCst); }

AllocErrorHook take_alloc_error_hook() {
    AllocErrorHook h = HOOK.exchange(nullptr, core::sync::atomic::Ordering::SeqCst);
    return h ? h : default_alloc_error_hook;
}

void default_alloc_error_hook(Layout layout) {
    // 20 characters hold the largest 64-bit size, 18446744073709551615. The digits end at the end
    // of the buffer, so a size of 512 starts at offset 17 and has length 3.
    char buf[20];
    const char* digits = core::fmt::num::write_decimal(layout.size(), buf + sizeof buf);
    sys_common::util::dumb_print_str("memory allocation of ");
    sys_common::util::dumb_print_str(::kelp::str::from_utf8_unchecked(digits, static_cast<usize>(buf + sizeof buf - digits)));
    sys_common::util::dumb_print_str(" bytes failed\n");
}

}  // namespace kelp::std::alloc

namespace kelp::std::sys_common::alloc {
u8* realloc_fallback(u8* ptr, core::alloc::Layout old, usize new_size) {
    u8* fresh = __kdl_alloc(new_size, old.align());
    if (fresh != nullptr) {
        ::std::memcpy(fresh, ptr, old.size() < new_size ? old.size() : new_size);
        // The old block is released only after its bytes are copied, and not at all when `fresh`
        // is null, so the caller still owns it then.
        __kdl_dealloc(ptr, old.size(), old.align());
    }
    return fresh;
}
}  // namespace kelp::std::sys_common::alloc

using kelp::usize;

extern "C" {
void __kg_oom(usize size, usize align) { kelp_oom(size, align); }

void kelp_oom(usize size, usize align) {
    kelp::std::alloc::AllocErrorHook hook = kelp::std::alloc::HOOK.load(kelp::core::sync::atomic::Ordering::SeqCst);
    kelp::core::alloc::Layout layout{size, align};
    if (hook != nullptr)
        hook(layout);
    else
        kelp::std::alloc::default_alloc_error_hook(layout);
    // Reached even when a hook returns, so a hook cannot resume the failed allocation.
    kelp::std::process::abort();
}
}
