// The collections of the OS layer: the ordered map of the heap layer.
#pragma once

#include "alloc/src/collections/btree/btree.h"
#include "std/src/ffi/os_str.h"

namespace kelp::std::collections {
using ::kelp::alloc::collections::btree::map::BTreeMap;
}  // namespace kelp::std::collections

