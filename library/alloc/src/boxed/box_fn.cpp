/*
 * Panics at the given location when an empty BoxFn is called.
 */
#include "alloc/src/boxed/box_fn.h"

namespace kelp::alloc::boxed::detail {

void empty_box_fn(Location loc) { core::panicking::panic("called an empty BoxFn", loc); }

}  // namespace kelp::alloc::boxed::detail
