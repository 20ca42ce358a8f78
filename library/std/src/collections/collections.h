// The collections of the OS layer: the ordered map of the heap layer, with the instances the
// library itself uses (environments of child processes keyed by OS strings, address tables)
// compiled once inside the library.
#pragma once

#include "alloc/src/collections/btree/btree.h"
#include "std/src/ffi/os_str.h"

namespace kelp::std::collections {
using ::kelp::alloc::collections::btree::map::BTreeMap;
}  // namespace kelp::std::collections

#ifdef KELP_BUILDING_LIBRARY
#define KELP_BTREE_INSTANCE(K, V)                                                \
    extern template class ::kelp::alloc::collections::btree::map::BTreeMap<K, V>;   \
    extern template class ::kelp::alloc::collections::btree::map::Iter<K, V>;       \
    extern template class ::kelp::alloc::collections::btree::map::IterMut<K, V>;    \
    extern template class ::kelp::alloc::collections::btree::map::IntoIter<K, V>;   \
    extern template class ::kelp::alloc::collections::btree::map::Entry<K, V>;      \
    extern template class ::kelp::alloc::collections::btree::map::VacantEntry<K, V>; \
    extern template class ::kelp::alloc::collections::btree::map::OccupiedEntry<K, V>;
KELP_BTREE_INSTANCE(::kelp::std::ffi::os_str::OsString, ::kelp::std::ffi::os_str::OsString)
KELP_BTREE_INSTANCE(::kelp::usize, ::kelp::usize)
#undef KELP_BTREE_INSTANCE
#endif
