// Unbuffered, lock-free reporting for raw paths (panics, allocation failure, signal handlers) and
// the fatal runtime error.
#pragma once

#include "core/src/fmt/arguments.h"
#include "core/src/str/str_type.h"

namespace kelp::std::sys_common::util {

// Writes the text to descriptor 2, ignoring errors; never allocates or locks.
KELP_API void dumb_print_str(::kelp::str text);
// Writes the formatted text to descriptor 2 piece by piece, ignoring errors; never allocates or
// locks (the arguments' own formatting functions must not either, where that matters).
KELP_API void dumb_print(const core::fmt::Arguments& args);

// Writes "fatal runtime error: {msg}\n" to descriptor 2 and aborts the process.
[[noreturn]] KELP_API void abort(::kelp::str msg);
[[noreturn]] KELP_API void abort(const core::fmt::Arguments& msg);

}  // namespace kelp::std::sys_common::util
