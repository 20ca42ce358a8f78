// Registration of thread-local destructors with the C library, which runs them at thread exit.
#pragma once

#include "std/src/sys_common/thread_local_dtor.h"

namespace kelp::std::sys::unix::thread_local_dtor {

using sys_common::thread_local_dtor::Dtor;

// Runs dtor(t) when the calling thread exits. Through `__cxa_thread_atexit_impl` when the C
// library has it (it also keeps this library loaded while destructors are pending), otherwise
// through the fallback list of sys_common.
KELP_API void register_dtor(void* t, Dtor dtor);

}  // namespace kelp::std::sys::unix::thread_local_dtor
