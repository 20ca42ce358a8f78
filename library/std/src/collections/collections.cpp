/*
 * Explicitly instantiates the ordered map, with its iterator and entry types, for two key and
 * value pairs, so their member code is emitted here.
 */
#include "std/src/collections/collections.h"

// Both arguments are plain macro parameters: a type with a comma outside parentheses, such as a
// two-argument template, needs an alias first.
#define KELP_BTREE_INSTANCE(K, V)                                         \
    template class ::kelp::alloc::collections::btree::map::BTreeMap<K, V>;   \
    template class ::kelp::alloc::collections::btree::map::Iter<K, V>;       \
    template class ::kelp::alloc::collections::btree::map::IterMut<K, V>;    \
    template class ::kelp::alloc::collections::btree::map::IntoIter<K, V>;   \
    template class ::kelp::alloc::collections::btree::map::Entry<K, V>;      \
    template class ::kelp::alloc::collections::btree::map::VacantEntry<K, V>; \
    template class ::kelp::alloc::collections::btree::map::OccupiedEntry<K, V>;
KELP_BTREE_INSTANCE(::kelp::std::ffi::os_str::OsString, ::kelp::std::ffi::os_str::OsString)
KELP_BTREE_INSTANCE(::kelp::usize, ::kelp::usize)
