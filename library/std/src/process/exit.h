// Ending the process with an exit status, after the runtime's clean-up.
#pragma once

#include "core/src/primitive.h"

namespace kelp::std::process {

// Runs the runtime clean-up (standard output is flushed), then the C library's `exit(code)`,
// which runs the C exit handlers. Never returns; destructors of values alive on any stack do not
// run. When several threads exit at once, the first one's code wins and the others block.
[[noreturn]] KELP_API void exit(i32 code);

}  // namespace kelp::std::process
