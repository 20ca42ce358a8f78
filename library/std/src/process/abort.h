// Ending the process at once, without unwinding or exit handlers.
#pragma once

#include "core/src/primitive.h"

namespace kelp::std::process {

// Ends the process abnormally through the C library's `abort` (SIGABRT).
[[noreturn]] KELP_API void abort();

}  // namespace kelp::std::process
