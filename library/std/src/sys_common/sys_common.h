// Platform-independent helpers of the OS layer: the runtime's one-time clean-up and the
// exit-handler registration.
#pragma once

#include "std/src/sys_common/at_exit_imp.h"

namespace kelp::std::sys_common {

// Queues `f` to run during the runtime clean-up; false (with `f` dropped uncalled) once the
// clean-up has finished.
inline bool at_exit(at_exit_imp::Handler f) { return at_exit_imp::push(::std::move(f)); }

// The runtime clean-up, at most once per process whoever asks first (concurrent callers wait for
// it): the arguments are forgotten, the main thread's alternate signal stack is released, and the
// exit handlers run (standard output flushes and becomes unbuffered).
KELP_API void cleanup();

// Called right before the C library's `exit` is entered (by `process::exit` and by the return of
// the program's entry): the first thread to come through goes on; any other thread blocks for
// good, since the process is ending under it. The same thread coming through twice (from a C exit
// handler) is a fatal runtime error.
KELP_API void unique_thread_exit();

}  // namespace kelp::std::sys_common
