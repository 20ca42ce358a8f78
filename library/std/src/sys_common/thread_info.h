// The per-thread record that ties a thread to its `Thread` handle and its stack-guard range.
#pragma once

#include "std/src/sys/unix/thread.h"
#include "std/src/thread/handle.h"

namespace kelp::std::sys_common::thread_info {

using sys::unix::thread::guard::Guard;
using sys::unix::thread::guard::Range;

// A clone of the calling thread's handle. A thread the library did not start gets an unnamed
// handle (with a fresh id) on first call. None once the thread's local data is being or has been
// destroyed.
KELP_API Option<::kelp::std::thread::Thread> current_thread();

// Records the calling thread's guard range and handle, before any code on the thread asks for
// `current()`. Panics with "assertion failed: thread info not yet set" when a record exists.
KELP_API void set(Guard stack_guard, ::kelp::std::thread::Thread thread);

// For the stack-overflow signal handler; async-signal-safe: these read plain thread-local words
// and never create a record or register a destructor.
// The recorded guard range; empty when none was recorded.
KELP_API Range stack_guard();
// The thread's name (NUL-terminated) from its recorded handle; null when it has no name or no
// handle was recorded, or the record is gone.
KELP_API const char* current_thread_name_raw();

}  // namespace kelp::std::sys_common::thread_info
