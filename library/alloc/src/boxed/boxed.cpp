/*
 * Raises the panic for box accessors that find a null pointer.
 */
#include "alloc/src/boxed/boxed.h"

namespace kelp::alloc::boxed::detail {

// Must never return: callers like `operator*` dereference the pointer next.
void moved_from_box(Location loc) { core::panicking::panic("use of a moved-from Box", loc); }

}  // namespace kelp::alloc::boxed::detail
