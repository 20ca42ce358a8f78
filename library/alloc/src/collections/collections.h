// Errors shared by the growable collections.
#pragma once

#include "core/src/alloc/layout.h"
#include "core/src/str/str_type.h"

namespace kelp::alloc::collections {

// Why `try_reserve` failed. Nothing in the collection changed.
class TryReserveError {
public:
    enum class Kind : u8 { CapacityOverflow, AllocError };

    static constexpr TryReserveError capacity_overflow() { return TryReserveError(Kind::CapacityOverflow, {0, 0}); }
    static constexpr TryReserveError alloc_error(core::alloc::Layout l) { return TryReserveError(Kind::AllocError, l); }

    constexpr Kind kind() const { return kind_; }
    // The layout the allocator refused (only for `AllocError`).
    constexpr core::alloc::Layout layout() const { return layout_; }
    // The display text: "memory allocation failed" plus the reason.
    constexpr ::kelp::str message() const {
        return kind_ == Kind::CapacityOverflow
                   ? ::kelp::str("memory allocation failed because the computed capacity exceeded the collection's maximum")
                   : ::kelp::str("memory allocation failed because the memory allocator returned a error");
    }
    friend constexpr bool operator==(TryReserveError, TryReserveError) = default;

private:
    constexpr TryReserveError(Kind k, core::alloc::Layout l) : kind_(k), layout_(l) {}
    Kind kind_;
    core::alloc::Layout layout_;
};

}  // namespace kelp::alloc::collections

namespace kelp {
using alloc::collections::TryReserveError;
}
