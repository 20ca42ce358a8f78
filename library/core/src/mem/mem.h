// Moving values in and out of places, without the trait machinery of <utility>'s std::exchange:
// owners' moves use this in every header, so its cost is paid once per instantiation.
#pragma once

namespace kelp::core::mem {

// Stores `v` in `dest` and returns the value it held.
template <class T, class U = T>
constexpr T replace(T& dest, U&& v) {
    T old = static_cast<T&&>(dest);
    dest = static_cast<U&&>(v);
    return old;
}

}  // namespace kelp::core::mem
