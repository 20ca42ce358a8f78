/*
 * Renders a failed reservation as text, either as a sentence or as a nested struct form for
 * debugging. Both forms branch on the stored kind, and the small local types each supply one
 * nested level of the debug form.
 */
#include "alloc/src/collections/collections.h"

#include "core/src/fmt/fmt.h"

namespace kelp::alloc::collections {

namespace {
// Prints size and align as named fields; AllocErrorKind nests it under `layout`.
struct LayoutFields {
    core::alloc::Layout l;
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
        return f.debug_struct("Layout").field("size", l.size()).field("align", l.align()).finish();
    }
};
struct CapacityOverflowKind {
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const { return f.write_str("CapacityOverflow"); }
};
struct AllocErrorKind {
    core::alloc::Layout l;
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const {
        return f.debug_struct("AllocError").field("layout", LayoutFields{l}).finish();
    }
};
}  // namespace

core::fmt::Result TryReserveError::fmt(core::fmt::Formatter& f) const {
    KELP_TRY(f.write_str("memory allocation failed"));
    return f.write_str(kind_ == Kind::CapacityOverflow ? ::kelp::str(" because the computed capacity exceeded the collection's maximum")
                                                      : ::kelp::str(" because the memory allocator returned a error"));
}

core::fmt::Result TryReserveError::fmt_debug(core::fmt::Formatter& f) const {
    core::fmt::DebugStruct s = f.debug_struct("TryReserveError");
    // An overflow error is built with the layout {0, 0}, which describes no request, so the layout
    // is left out here.
    if (kind_ == Kind::CapacityOverflow) return s.field("kind", CapacityOverflowKind{}).finish();
    return s.field("kind", AllocErrorKind{layout_}).finish();
}

}  // namespace kelp::alloc::collections
