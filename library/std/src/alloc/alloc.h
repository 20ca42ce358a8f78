// The default allocator `System` on the C library's malloc family, and the replaceable
// allocation-error hook.
#pragma once

#include "alloc/src/alloc/alloc.h"

namespace kelp::std::alloc {

using core::alloc::Layout;

// The alignment the C library's malloc guarantees on this platform.
inline constexpr usize MIN_ALIGN = 16;

// The `__kdl_` defaults as an allocator handle. Debug form "System".
struct System {
    static u8* alloc(Layout l) { return __kdl_alloc(l.size(), l.align()); }
    static u8* alloc_zeroed(Layout l) { return __kdl_alloc_zeroed(l.size(), l.align()); }
    static void dealloc(u8* p, Layout l) { __kdl_dealloc(p, l.size(), l.align()); }
    static u8* realloc(u8* p, Layout l, usize new_size) { return __kdl_realloc(p, l.size(), l.align(), new_size); }
    KELP_API core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
};

using AllocErrorHook = void (*)(Layout);

// Installs the hook that runs before the process aborts on allocation failure.
KELP_API void set_alloc_error_hook(AllocErrorHook hook);
// Removes the installed hook and returns it, or `default_alloc_error_hook` if none was set.
KELP_API AllocErrorHook take_alloc_error_hook();
// Writes "memory allocation of {size} bytes failed\n" to standard error without locking.
KELP_API void default_alloc_error_hook(Layout layout);

}  // namespace kelp::std::alloc

namespace kelp::std::sys_common::alloc {
// Reallocation for alignments malloc does not guarantee: allocate, copy min(old, new) bytes,
// free the old block. Null (old block untouched) when the new allocation fails.
KELP_API u8* realloc_fallback(u8* ptr, core::alloc::Layout old, usize new_size);
}  // namespace kelp::std::sys_common::alloc
