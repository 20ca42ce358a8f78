// Whether the current thread is unwinding because of a panic.
#pragma once

#include "std/src/panicking/panic_count.h"

namespace kelp::std::thread {

// True between the start of a panic on this thread and the catch boundary that takes it (for
// example, in a destructor that runs during unwinding).
inline bool panicking() { return !panicking::panic_count::is_zero(); }

}  // namespace kelp::std::thread
