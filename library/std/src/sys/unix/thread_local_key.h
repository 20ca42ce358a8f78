// The POSIX thread-specific data calls under the key types of std/src/sys_common/thread_local_key.h.
#pragma once

#include <pthread.h>

#include "core/src/primitive.h"

namespace kelp::std::sys::unix::thread_local_key {

using Key = pthread_key_t;
// Called at thread exit with a slot's last non-null value.
using Dtor = void (*)(void*);

// A new key; failure is an equality-assertion panic.
KELP_API Key create(Dtor dtor);
inline void* get(Key key) { return ::pthread_getspecific(key); }
// The C library's result: 0 on success.
inline int set(Key key, void* value) { return ::pthread_setspecific(key, value); }
inline void destroy(Key key) { (void)::pthread_key_delete(key); }

}  // namespace kelp::std::sys::unix::thread_local_key
