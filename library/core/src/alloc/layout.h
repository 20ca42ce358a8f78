// Memory layouts: a size in bytes and a power-of-two alignment.
#pragma once

#include "core/src/primitive.h"

namespace kelp::core::alloc {

struct Layout {
    usize size_;
    usize align_;

    static constexpr Layout from_size_align_unchecked(usize size, usize align) { return {size, align}; }
    template <class T>
    static constexpr Layout new_() {
        return {sizeof(T), alignof(T)};
    }
    constexpr usize size() const { return size_; }
    constexpr usize align() const { return align_; }
    friend constexpr bool operator==(Layout, Layout) = default;
};

}  // namespace kelp::core::alloc
