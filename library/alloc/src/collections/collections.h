// Errors shared by the growable collections.
#pragma once

#include "core/src/alloc/layout.h"
#include "core/src/fmt/formatter.h"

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
    // "memory allocation failed because the computed capacity exceeded the collection's maximum"
    // or "memory allocation failed because the memory allocator returned a error".
    KELP_API core::fmt::Result fmt(core::fmt::Formatter& f) const;
    // `TryReserveError { kind: CapacityOverflow }` or
    // `TryReserveError { kind: AllocError { layout: Layout { size: .., align: .. } } }`.
    KELP_API core::fmt::Result fmt_debug(core::fmt::Formatter& f) const;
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
