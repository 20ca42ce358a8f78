// The global allocation entry points every heap block of the library and of compiled programs
// goes through, the allocator handle `Global`, and the out-of-memory path.
#pragma once

#include "core/src/alloc/layout.h"
#include "core/src/fmt/formatter.h"

extern "C" {
// Pointer or null. The defaults are the `__kdl_` functions (the C library's malloc family).
KELP_API kelp::u8* __kelp_alloc(kelp::usize size, kelp::usize align);
KELP_API void __kelp_dealloc(kelp::u8* ptr, kelp::usize size, kelp::usize align);
KELP_API kelp::u8* __kelp_realloc(kelp::u8* ptr, kelp::usize old_size, kelp::usize align, kelp::usize new_size);
KELP_API kelp::u8* __kelp_alloc_zeroed(kelp::usize size, kelp::usize align);
// Never returns: reaches `kelp_oom` through `__kg_oom`.
[[noreturn]] KELP_API void __kelp_alloc_error_handler(kelp::usize size, kelp::usize align);

KELP_API kelp::u8* __kdl_alloc(kelp::usize size, kelp::usize align);
KELP_API void __kdl_dealloc(kelp::u8* ptr, kelp::usize size, kelp::usize align);
KELP_API kelp::u8* __kdl_realloc(kelp::u8* ptr, kelp::usize old_size, kelp::usize align, kelp::usize new_size);
KELP_API kelp::u8* __kdl_alloc_zeroed(kelp::usize size, kelp::usize align);
// The handler for programs without the OS layer: panics with "memory allocation of {} bytes failed".
[[noreturn]] KELP_API void __kdl_oom(kelp::usize size, kelp::usize align);
[[noreturn]] KELP_API void __kg_oom(kelp::usize size, kelp::usize align);
// Runs the allocation-error hook (or the default message), then aborts.
[[noreturn]] KELP_API void kelp_oom(kelp::usize size, kelp::usize align);
}

namespace kelp::alloc::alloc {

using core::alloc::Layout;

// Calls `__kelp_alloc_error_handler` with the layout; never returns.
[[noreturn]] KELP_API void handle_alloc_error(Layout layout);

// The allocator handle that calls the global entry points. Debug form "Global".
struct Global {
    static u8* allocate(Layout l) { return __kelp_alloc(l.size(), l.align()); }
    static u8* allocate_zeroed(Layout l) { return __kelp_alloc_zeroed(l.size(), l.align()); }
    static void deallocate(u8* p, Layout l) { __kelp_dealloc(p, l.size(), l.align()); }
    static u8* reallocate(u8* p, Layout old, usize new_size) {
        return __kelp_realloc(p, old.size(), old.align(), new_size);
    }
    KELP_API core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
};

}  // namespace kelp::alloc::alloc
