#include "std/src/alloc/alloc.h"

#include <cstdlib>
#include <cstring>


#include "std/src/process/abort.h"
#include "std/src/sys_common/util.h"
#include "core/src/sync/atomic.h"

namespace kelp::std::alloc {

namespace {
constinit core::sync::atomic::Atomic<AllocErrorHook> HOOK{nullptr};

u8* aligned_malloc(usize size, usize align) {
    void* out = nullptr;
    usize a = align > sizeof(void*) ? align : sizeof(void*);
    if (::posix_memalign(&out, a, size) != 0) return nullptr;
    return static_cast<u8*>(out);
}

bool malloc_suffices(usize align, usize size) { return align <= MIN_ALIGN && align <= size; }
}  // namespace

core::fmt::Result System::fmt_debug(core::fmt::Formatter& f) const { return f.write_str("System"); }

void set_alloc_error_hook(AllocErrorHook hook) { HOOK.exchange(hook, core::sync::atomic::Ordering::SeqCst); }

AllocErrorHook take_alloc_error_hook() {
    AllocErrorHook h = HOOK.exchange(nullptr, core::sync::atomic::Ordering::SeqCst);
    return h ? h : default_alloc_error_hook;
}

void default_alloc_error_hook(Layout layout) {
    char buf[20];
    usize i = sizeof buf, v = layout.size();
    do {
        buf[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    sys_common::util::dumb_print_str("memory allocation of ");
    sys_common::util::dumb_print_str(::kelp::str::from_utf8_unchecked(buf + i, sizeof buf - i));
    sys_common::util::dumb_print_str(" bytes failed\n");
}

}  // namespace kelp::std::alloc

namespace kelp::std::sys_common::alloc {
u8* realloc_fallback(u8* ptr, core::alloc::Layout old, usize new_size) {
    u8* fresh = __kdl_alloc(new_size, old.align());
    if (fresh != nullptr) {
        ::std::memcpy(fresh, ptr, old.size() < new_size ? old.size() : new_size);
        ::std::free(ptr);
    }
    return fresh;
}
}  // namespace kelp::std::sys_common::alloc

using kelp::u8;
using kelp::usize;
using kelp::std::alloc::MIN_ALIGN;

extern "C" {
u8* __kdl_alloc(usize size, usize align) {
    if (kelp::std::alloc::malloc_suffices(align, size)) return static_cast<u8*>(::std::malloc(size));
    return kelp::std::alloc::aligned_malloc(size, align);
}

u8* __kdl_alloc_zeroed(usize size, usize align) {
    if (kelp::std::alloc::malloc_suffices(align, size)) return static_cast<u8*>(::std::calloc(size, 1));
    u8* p = kelp::std::alloc::aligned_malloc(size, align);
    if (p != nullptr) ::std::memset(p, 0, size);
    return p;
}

void __kdl_dealloc(u8* ptr, usize, usize) { ::std::free(ptr); }

u8* __kdl_realloc(u8* ptr, usize old_size, usize align, usize new_size) {
    if (kelp::std::alloc::malloc_suffices(align, new_size)) return static_cast<u8*>(::std::realloc(ptr, new_size));
    return kelp::std::sys_common::alloc::realloc_fallback(ptr, kelp::core::alloc::Layout{old_size, align}, new_size);
}

void __kg_oom(usize size, usize align) { kelp_oom(size, align); }

void kelp_oom(usize size, usize align) {
    kelp::std::alloc::AllocErrorHook hook = kelp::std::alloc::HOOK.load(kelp::core::sync::atomic::Ordering::SeqCst);
    kelp::core::alloc::Layout layout{size, align};
    if (hook != nullptr)
        hook(layout);
    else
        kelp::std::alloc::default_alloc_error_hook(layout);
    kelp::std::process::abort();
}
}
