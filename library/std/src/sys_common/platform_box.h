// The platform mutexes and condition variables must not move once initialised: the common layer
// keeps each in a block of its own, which its owner then moves as a pointer.
#pragma once

#include <new>

#include "alloc/src/boxed/boxed.h"

namespace kelp::std::sys_common::platform_box {

// A new initialised P; the block is freed again when `init` panics.
template <class P>
P* new_() {
    P* p = ::kelp::alloc::boxed::detail::allocate_one<P>();
    ::kelp::alloc::boxed::detail::FreshBlock guard{reinterpret_cast<u8*>(p), sizeof(P), alignof(P)};
    ::new (p) P();
    p->init();
    guard.p = nullptr;
    return p;
}

// Destroys the platform object and frees its block (null: nothing to do).
template <class P>
void delete_(P* p) {
    if (p == nullptr) return;
    p->destroy();
    __kelp_dealloc(reinterpret_cast<u8*>(p), sizeof(P), alignof(P));
}

}  // namespace kelp::std::sys_common::platform_box
