// The default stack size of spawned threads.
#pragma once

#include "core/src/primitive.h"

namespace kelp::std::sys_common::thread {

// KELP_MIN_STACK as an unsigned number of bytes, or 2 MiB when it is unset or not a number. Read
// once per process (concurrent first callers may each read it).
KELP_API usize min_stack();

}  // namespace kelp::std::sys_common::thread
