// Debug forms of the heap vocabulary: Vec (a list), Box and Arc (their value, as if unboxed),
// Box<Any> ("Any { .. }").
#pragma once

#include "alloc/src/boxed/boxed.h"
#include "alloc/src/sync/arc.h"
#include "alloc/src/vec/vec.h"
#include "core/src/fmt/builders.h"

namespace kelp::core::fmt {

template <class T>
    requires Implements<Debug, T>
struct Debug<Vec<T>> {
    static Result fmt(const Vec<T>& v, Formatter& f) { return DebugList(f).entries(v.as_slice()).finish(); }
};
template <class T>
    requires Implements<Debug, T>
struct Debug<Box<T>> {
    static Result fmt(const Box<T>& b, Formatter& f) { return Debug<T>::fmt(*b, f); }
};
// A type-erased box shows no content.
template <>
struct Debug<Box<Any>> {
    static Result fmt(const Box<Any>&, Formatter& f) { return f.write_str("Any { .. }"); }
};
template <class T>
    requires Implements<Debug, T>
struct Debug<Arc<T>> {
    static Result fmt(const Arc<T>& a, Formatter& f) { return Debug<T>::fmt(*a, f); }
};

}  // namespace kelp::core::fmt
