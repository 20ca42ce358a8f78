// Owned vectors made from slices: `repeat` (copies of a slice one after another) and
// `clone_into` (a slice copied into an existing vector, reusing its buffer).
#pragma once

#include <cstring>
#include <span>
#include <type_traits>

#include "alloc/src/raw_vec/raw_vec.h"
#include "alloc/src/vec/vec.h"
#include "core/src/slice/contiguous.h"
#include "core/src/slice/copy.h"

namespace kelp::alloc::slice {

// The slice's elements `n` times over, in a vector whose length and capacity are both
// length × n (nothing is allocated for 0). Panics with "capacity overflow", before allocating,
// when that product overflows. The copy doubles what is filled until it would pass the total,
// then copies the rest from the front.
template <class R>
auto repeat(const R& r, usize n, Location loc = Location::caller()) {
    using T = ::std::remove_cvref_t<decltype(*core::slice::detail::data_of(r))>;
    ::std::span<const T> src(core::slice::detail::data_of(r), core::slice::detail::size_of(r));
    usize total;
    if (__builtin_mul_overflow(src.size(), n, &total)) raw_vec::detail::capacity_overflow(loc);
    Vec<T> out = Vec<T>::with_capacity(total);
    if (total == 0) return out;
    T* p = out.data();
    if constexpr (::std::is_trivially_copyable_v<T>) {
        ::std::memcpy(static_cast<void*>(p), src.data(), src.size() * sizeof(T));
        usize filled = src.size();
        for (usize m = n >> 1; m != 0; m >>= 1) {
            ::std::memcpy(static_cast<void*>(p + filled), p, filled * sizeof(T));
            filled *= 2;
        }
        if (filled < total) ::std::memcpy(static_cast<void*>(p + filled), p, (total - filled) * sizeof(T));
        out.set_len(total);
    } else {
        // Element by element, counted, so that a panicking copy leaves the earlier ones owned.
        for (usize k = 0; k < n; ++k) out.extend_from_slice(src);
    }
    return out;
}

// Makes `target` a copy of the slice, reusing its buffer: cut to the slice's length, the common
// part assigned element by element, the rest appended (amortised growth). The slice may be a
// view of the target.
template <class R, class T>
void clone_into(const R& r, Vec<T>& target) {
    ::std::span<const T> src(core::slice::detail::data_of(r), core::slice::detail::size_of(r));
    if (target.len() > src.size()) target.truncate(src.size());
    usize common = target.len();
    core::slice::clone_from_slice(target.as_mut_slice(), src.first(common));
    target.extend_from_slice(src.subspan(common));
}

}  // namespace kelp::alloc::slice
