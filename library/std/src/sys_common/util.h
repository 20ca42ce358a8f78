// Unbuffered, lock-free reporting for raw paths (panics, allocation failure, signal handlers).
#pragma once

#include "core/src/str/str_type.h"

namespace kelp::std::sys_common::util {

// Writes the text to descriptor 2, ignoring errors; never allocates or locks.
KELP_API void dumb_print_str(::kelp::str text);

// Writes "fatal runtime error: {msg}\n" to descriptor 2 and aborts the process.
[[noreturn]] KELP_API void abort(::kelp::str msg);

}  // namespace kelp::std::sys_common::util
