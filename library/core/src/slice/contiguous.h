// The elements of a contiguous range: an array, or a container with `data()` and `size()`
// (without <ranges>, which costs more to include than the slice helpers themselves).
#pragma once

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

}  // namespace kelp::core::slice::detail
