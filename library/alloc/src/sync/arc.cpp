/*
 * Cold exits shared by Arc and Weak; using a moved-from Weak also reports an Arc.
 */
#include "alloc/src/sync/arc.h"

namespace kelp::alloc::sync::detail {

void count_overflow() { core::panicking::fatal_runtime_error("Arc counter overflow"); }

void moved_from_arc(Location loc) { core::panicking::panic("use of a moved-from Arc", loc); }

}  // namespace kelp::alloc::sync::detail
