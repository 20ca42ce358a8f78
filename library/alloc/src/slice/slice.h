// Slice operations that need a heap: the stable sorts, beside the unstable ones of the core
// layer. They take any contiguous range of mutable elements. (`repeat` and `clone_into`, which
// build vectors, are in "alloc/src/slice/owned.h": Vec itself includes this header.)
#pragma once

#include "alloc/src/slice/sort.h"
#include "core/src/slice/slice.h"

namespace kelp::alloc::slice {

namespace cs = core::slice::detail;

// Sorts by `<`, keeping equal elements in their order. See `merge_sort`.
template <cs::MutableContiguous R>
void sort(R&& v) {
    merge_sort(cs::span_of(v), cs::NaturalLess{});
}
// Stable sort by `less(a, b)`: either true when a comes first, or a three-way comparison.
template <cs::MutableContiguous R, class F>
void sort_by(R&& v, F&& less) {
    merge_sort(cs::span_of(v), cs::Less<F>{less});
}
// Stable sort by `key(a) < key(b)`.
template <cs::MutableContiguous R, class K>
void sort_by_key(R&& v, K&& key) {
    merge_sort(cs::span_of(v), cs::KeyLess<K>{key});
}

}  // namespace kelp::alloc::slice

namespace kelp {
using alloc::slice::sort;
using alloc::slice::sort_by;
using alloc::slice::sort_by_key;
}  // namespace kelp
