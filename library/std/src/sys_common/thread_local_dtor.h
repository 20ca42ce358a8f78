// The fallback for running thread-local destructors where the C library cannot: a per-thread list
// of (object, destructor) pairs reached through a POSIX key, run by that key's destructor.
#pragma once

#include "core/src/primitive.h"

namespace kelp::std::sys_common::thread_local_dtor {

using Dtor = void (*)(void*);

// Appends (t, dtor) to the calling thread's list, creating the list on first use. Failure to
// store the new list in the key's slot is handled as an allocation failure.
KELP_API void register_dtor_fallback(void* t, Dtor dtor);

// The key's destructor: runs every registered destructor in registration order, then those that
// registered meanwhile, until no list is left. Exposed for tests.
KELP_API void run_dtors(void* list);

}  // namespace kelp::std::sys_common::thread_local_dtor
