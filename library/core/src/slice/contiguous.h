// The elements of a contiguous range: an array, or a container with `data()` and `size()`
// (without <ranges>, which costs more to include than the slice helpers themselves).
#pragma once

#include <span>
#include <type_traits>

#include "core/src/primitive.h"

namespace kelp::core::slice::detail {

template <class R>
auto* data_of(R& r) {
    if constexpr (::std::is_array_v<R>)
        return r + 0;
    else
        return r.data();
}
template <class R>
usize size_of(R& r) {
    if constexpr (::std::is_array_v<R>)
        return ::std::extent_v<R>;
    else
        return static_cast<usize>(r.size());
}

// The range's elements as a span (of const elements for a const range).
template <class R>
auto span_of(R& r) {
    using T = ::std::remove_pointer_t<decltype(data_of(r))>;
    return ::std::span<T>(data_of(r), size_of(r));
}
// The range's elements as a span of const elements.
template <class R>
auto const_span_of(const R& r) {
    using T = ::std::remove_cvref_t<decltype(*data_of(r))>;
    return ::std::span<const T>(data_of(r), size_of(r));
}

}  // namespace kelp::core::slice::detail
