/*
 * Panics for SyncLazy::force when an earlier run already took the initialiser.
 */
#include "std/src/lazy/lazy.h"

#include "std/src/panicking/panicking.h"

namespace kelp::std::lazy::detail {

void lazy_poisoned() { panicking::begin_panic("Lazy instance has previously been poisoned"); }

}  // namespace kelp::std::lazy::detail
