// Copying between slices of equal length (bitwise or element by element) and filling a slice.
#pragma once

#include <cstring>
#include <span>
#include <type_traits>

#include "core/src/meta/meta.h"
#include "core/src/slice/contiguous.h"
#include "core/src/slice/index.h"

namespace kelp::core::slice {

namespace detail {
// "source slice length ({src}) does not match destination slice length ({dst})"
[[noreturn]] KELP_API void copy_len_mismatch_fail(usize src, usize dst, Location loc);
// "destination and source slices have different lengths"
[[noreturn]] KELP_API void clone_len_mismatch_fail(Location loc);

}  // namespace detail

// Copies the source's bits into the destination in one block copy; the two may overlap. Panics
// with "source slice length ({}) does not match destination slice length ({})" otherwise.
template <class D, class S>
void copy_from_slice(D&& dst, const S& src, Location loc = Location::caller()) {
    auto d = detail::span_of(dst);
    auto s = detail::const_span_of(src);
    using T = typename decltype(d)::element_type;
    static_assert(::std::is_trivially_copyable_v<T>, "copy_from_slice copies bits: use clone_from_slice");
    if (d.size() != s.size()) [[unlikely]] detail::copy_len_mismatch_fail(s.size(), d.size(), loc);
    if (!d.empty()) ::std::memmove(static_cast<void*>(d.data()), s.data(), d.size() * sizeof(T));
}

// Assigns each source element to the destination element at its index, in order (from the back
// when the destination overlaps the source from above, so that overlapping views work). Panics
// with "destination and source slices have different lengths" otherwise.
template <class D, class S>
void clone_from_slice(D&& dst, const S& src, Location loc = Location::caller()) {
    auto d = detail::span_of(dst);
    auto s = detail::const_span_of(src);
    if (d.size() != s.size()) [[unlikely]] detail::clone_len_mismatch_fail(loc);
    auto assign = [](auto& to, const auto& from) {
        if constexpr (::std::is_copy_assignable_v<::std::remove_cvref_t<decltype(to)>>)
            to = from;
        else
            to = from.clone();
    };
    // Addresses compared as integers (a total order, as std::less gives, without <functional>).
    if (reinterpret_cast<usize>(s.data()) < reinterpret_cast<usize>(d.data())) {
        for (usize i = d.size(); i-- > 0;) assign(d[i], s[i]);
    } else {
        for (usize i = 0; i < d.size(); ++i) assign(d[i], s[i]);
    }
}

// Sets every element to the value.
template <class D, class T>
void fill(D&& dst, const T& value) {
    auto d = detail::span_of(dst);
    using E = typename decltype(d)::element_type;
    if constexpr (sizeof(E) == 1 && ::std::is_trivially_copyable_v<E> && ::kelp::core::meta::convertible<const T&, E>) {
        if (!d.empty()) ::std::memset(static_cast<void*>(d.data()), static_cast<int>(static_cast<u8>(static_cast<E>(value))), d.size());
    } else {
        for (E& e : d) e = value;
    }
}

}  // namespace kelp::core::slice
