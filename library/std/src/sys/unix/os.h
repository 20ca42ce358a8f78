// Unix process and thread basics: the per-thread `errno` and the C library's error messages.
#pragma once

#include "alloc/src/string/string.h"

namespace kelp::std::sys::unix::os {

// The calling thread's current `errno`.
KELP_API i32 errno_();
// Sets the calling thread's `errno`.
KELP_API void set_errno(i32 value);

// The C library's message for an error number, e.g. "No such file or directory" for 2. Numbers
// without a message give the C library's "Unknown error N". Panics with "strerror_r failure"
// when the C library reports a failure.
KELP_API String error_string(i32 code);

}  // namespace kelp::std::sys::unix::os
