#include "alloc/src/alloc/alloc.h"

#include "core/src/panicking/panicking.h"

// A program that brings its own global allocator defines these itself: its definitions win, by
// dynamic interposition over the shared library and, since these are weak, also when the
// library's objects are linked into the program directly (the test suites count blocks so).
extern "C" {
__attribute__((weak)) kelp::u8* __kelp_alloc(kelp::usize size, kelp::usize align) { return __kdl_alloc(size, align); }
__attribute__((weak)) void __kelp_dealloc(kelp::u8* ptr, kelp::usize size, kelp::usize align) {
    __kdl_dealloc(ptr, size, align);
}
__attribute__((weak)) kelp::u8* __kelp_realloc(kelp::u8* ptr, kelp::usize old_size, kelp::usize align,
                                               kelp::usize new_size) {
    return __kdl_realloc(ptr, old_size, align, new_size);
}
__attribute__((weak)) kelp::u8* __kelp_alloc_zeroed(kelp::usize size, kelp::usize align) {
    return __kdl_alloc_zeroed(size, align);
}
void __kelp_alloc_error_handler(kelp::usize size, kelp::usize align) { __kg_oom(size, align); }

void __kdl_oom(kelp::usize size, kelp::usize) {
    kelp::core::panicking::detail::panic_usize1("memory allocation of ", size, " bytes failed", kelp::Location::caller());
}
}

namespace kelp::alloc::alloc {

core::fmt::Result Global::fmt_debug(core::fmt::Formatter& f) const { return f.write_str("Global"); }

void handle_alloc_error(Layout layout) { __kelp_alloc_error_handler(layout.size(), layout.align()); }

}  // namespace kelp::alloc::alloc
