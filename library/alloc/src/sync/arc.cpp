#include "alloc/src/sync/arc.h"

#include "std/src/process/abort.h"

namespace kelp::alloc::sync::detail {

void count_overflow() { ::kelp::std::process::abort(); }

}  // namespace kelp::alloc::sync::detail
