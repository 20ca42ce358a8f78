// The default allocation entry points on the C library's malloc family.
#include <cstdlib>
#include <cstring>

#include "std/src/alloc/alloc.h"

namespace {

using kelp::u8;
using kelp::usize;

u8* aligned_malloc(usize size, usize align) {
    void* out = nullptr;
    // `posix_memalign` rejects alignments below pointer size, so with 8-byte pointers an align of
    // 1 is raised to 8.
    usize a = align > sizeof(void*) ? align : sizeof(void*);
    if (::posix_memalign(&out, a, size) != 0) return nullptr;
    return static_cast<u8*>(out);
}

// The size test matters because malloc need not align a block for types larger than the block:
// size 4 with align 8 goes to `aligned_malloc`.
bool malloc_suffices(usize align, usize size) { return align <= kelp::std::alloc::MIN_ALIGN && align <= size; }

}  // namespace

extern "C" {

u8* __kdl_alloc(usize size, usize align) {
    if (malloc_suffices(align, size)) return static_cast<u8*>(::std::malloc(size));
    return aligned_malloc(size, align);
}

u8* __kdl_alloc_zeroed(usize size, usize align) {
    if (malloc_suffices(align, size)) return static_cast<u8*>(::std::calloc(size, 1));
    u8* p = aligned_malloc(size, align);
    if (p != nullptr) ::std::memset(p, 0, size);
    return p;
}

// `free` takes blocks from malloc and `posix_memalign` alike, so the layout is not needed.
void __kdl_dealloc(u8* ptr, usize, usize) { ::std::free(ptr); }

u8* __kdl_realloc(u8* ptr, usize old_size, usize align, usize new_size) {
    // On failure this returns null and the old block stays allocated.
    if (malloc_suffices(align, new_size)) return static_cast<u8*>(::std::realloc(ptr, new_size));
    return kelp::std::sys_common::alloc::realloc_fallback(ptr, kelp::core::alloc::Layout{old_size, align}, new_size);
}

}
