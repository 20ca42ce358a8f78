#include "std/src/sys/unix/thread_local_dtor.h"

extern "C" {
// Weak, so that a C library without it leaves the address null.
int __cxa_thread_atexit_impl(void (*dtor)(void*), void* obj, void* dso_symbol) __attribute__((weak));
// This shared object's handle, defined by the C run-time start files.
extern void* __dso_handle;
}

namespace kelp::std::sys::unix::thread_local_dtor {

void register_dtor(void* t, Dtor dtor) {
    if (__cxa_thread_atexit_impl != nullptr) {
        (void)__cxa_thread_atexit_impl(dtor, t, &__dso_handle);
        return;
    }
    sys_common::thread_local_dtor::register_dtor_fallback(t, dtor);
}

}  // namespace kelp::std::sys::unix::thread_local_dtor
