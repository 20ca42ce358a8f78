// Slices of any element type: byte search, range indexing with its panics, comparison, copying,
// filling and splitting, and the unstable sorts. They take any contiguous range (`::std::span`, `Vec`,
// arrays, `::std::vector`).
#pragma once

#include <compare>
#include <concepts>
#include <span>
#include <type_traits>

#include "core/src/meta/meta.h"
#include "core/src/slice/cmp.h"
#include "core/src/slice/contiguous.h"
#include "core/src/slice/copy.h"
#include "core/src/slice/index.h"
#include "core/src/slice/iter.h"
#include "core/src/slice/memchr.h"
#include "core/src/slice/sort.h"

namespace kelp::core::slice {

namespace detail {

template <class R>
concept MutableContiguous =
    (::std::is_array_v<R> || requires(R& r) {
        { r.data() } -> ::kelp::core::meta::convertible<const volatile void*>;
        r.size();
    }) && !::std::is_const_v<::std::remove_pointer_t<decltype(data_of(::std::declval<R&>()))>>;

// Turns the caller's comparison into `is_less`: a predicate (true when a comes first) is used as
// it is; a three-way comparison (`<=>`-style result) means "a comes first" when it is below zero.
template <class F>
struct Less {
    F& f;
    template <class A, class B>
    bool operator()(const A& a, const B& b) {
        using R = ::std::remove_cvref_t<::kelp::core::meta::call_result<F&, const A&, const B&>>;
        if constexpr (::std::is_same_v<R, ::std::strong_ordering> || ::std::is_same_v<R, ::std::weak_ordering> ||
                      ::std::is_same_v<R, ::std::partial_ordering>) {
            return f(a, b) < 0;
        } else {
            return static_cast<bool>(f(a, b));
        }
    }
};

struct NaturalLess {
    template <class T>
    bool operator()(const T& a, const T& b) const {
        return a < b;
    }
};

template <class K>
struct KeyLess {
    K& key;
    template <class T>
    bool operator()(const T& a, const T& b) {
        return key(a) < key(b);
    }
};

}  // namespace detail

// Sorts by `<`, not keeping the order of equal elements; no allocation. See `sort::quicksort`.
template <detail::MutableContiguous R>
void sort_unstable(R&& v) {
    sort::quicksort(detail::span_of(v), detail::NaturalLess{});
}
// Sorts by `less(a, b)`: either true when a comes first, or a three-way comparison.
template <detail::MutableContiguous R, class F>
void sort_unstable_by(R&& v, F&& less) {
    sort::quicksort(detail::span_of(v), detail::Less<F>{less});
}
// Sorts by `key(a) < key(b)`.
template <detail::MutableContiguous R, class K>
void sort_unstable_by_key(R&& v, K&& key) {
    sort::quicksort(detail::span_of(v), detail::KeyLess<K>{key});
}

}  // namespace kelp::core::slice

namespace kelp {
using core::slice::sort_unstable;
using core::slice::sort_unstable_by;
using core::slice::sort_unstable_by_key;
}  // namespace kelp
