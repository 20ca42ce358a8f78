#include "std/src/sys_common/condvar.h"

#include <new>

#include "alloc/src/boxed/boxed.h"
#include "std/src/panicking/panicking.h"

namespace kelp::std::sys_common::condvar {

using Platform = sys::unix::condvar::Condvar;

void detail::two_mutexes() { panicking::begin_panic("attempted to use a condition variable with two mutexes"); }
void detail::moved_from_condvar() { panicking::begin_panic("use of a moved-from condition variable"); }

Condvar::Condvar() {
    Platform* c = ::kelp::alloc::boxed::detail::allocate_one<Platform>();
    ::kelp::alloc::boxed::detail::FreshBlock guard{reinterpret_cast<u8*>(c), sizeof(Platform), alignof(Platform)};
    ::new (c) Platform();
    c->init();
    guard.p = nullptr;
    inner_ = c;
}

Condvar::~Condvar() {
    if (inner_ == nullptr) return;
    inner_->destroy();
    __kelp_dealloc(reinterpret_cast<u8*>(inner_), sizeof(Platform), alignof(Platform));
}

}  // namespace kelp::std::sys_common::condvar
