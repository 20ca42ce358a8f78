#include "std/src/sys_common/mutex.h"

#include <new>

#include "alloc/src/boxed/boxed.h"
#include "std/src/panicking/panicking.h"

namespace kelp::std::sys_common::mutex {

using sys::unix::mutex::Mutex;

void detail::moved_from_mutex() { panicking::begin_panic("use of a moved-from mutex"); }

MovableMutex::MovableMutex() {
    Mutex* m = ::kelp::alloc::boxed::detail::allocate_one<Mutex>();
    ::kelp::alloc::boxed::detail::FreshBlock guard{reinterpret_cast<u8*>(m), sizeof(Mutex), alignof(Mutex)};
    ::new (m) Mutex();
    m->init();
    guard.p = nullptr;
    inner_ = m;
}

MovableMutex::~MovableMutex() {
    if (inner_ == nullptr) return;
    inner_->destroy();
    __kelp_dealloc(reinterpret_cast<u8*>(inner_), sizeof(Mutex), alignof(Mutex));
}

}  // namespace kelp::std::sys_common::mutex
