/*
 * Turns a pair of range bounds into a checked half-open index pair, and holds the panic texts for
 * slice indexing and for copies of unequal length. The failure functions never return, so `range`
 * and the header templates use their values without further tests once the checks have passed.
 * Each failure hands on the `loc` it received.
 */
#include "core/src/slice/index.h"

#include "core/src/panicking/panicking.h"
#include "core/src/slice/copy.h"

namespace kelp::core::slice::index {

using core::panicking::detail::panic_usize2;

void slice_start_index_len_fail(usize index, usize len, Location loc) {
    panic_usize2("range start index ", index, " out of range for slice of length ", len, "", loc);
}

void slice_end_index_len_fail(usize index, usize len, Location loc) {
    panic_usize2("range end index ", index, " out of range for slice of length ", len, "", loc);
}

void slice_index_order_fail(usize index, usize end, Location loc) {
    panic_usize2("slice index starts at ", index, " but ends at ", end, "", loc);
}

void slice_start_index_overflow_fail(Location loc) {
    core::panicking::panic("attempted to index slice from after maximum usize", loc);
}

void slice_end_index_overflow_fail(Location loc) {
    core::panicking::panic("attempted to index slice up to maximum usize", loc);
}

::std::pair<usize, usize> range(Bound start, Bound end, usize len, Location loc) {
    usize a = 0;
    if (start.kind == Bound::Kind::Included) {
        a = start.value;
    } else if (start.kind == Bound::Kind::Excluded) {
        // Tested before adding 1, since the largest value would wrap to 0 and select from the
        // first element.
        if (start.value == ~usize{0}) slice_start_index_overflow_fail(loc);
        a = start.value + 1;
    }
    usize b = len;
    if (end.kind == Bound::Kind::Unbounded) {
        // v[start..] checks the start alone.
        if (a > len) slice_start_index_len_fail(a, len, loc);
        return {a, len};
    }
    if (end.kind == Bound::Kind::Included) {
        if (end.value == ~usize{0}) slice_end_index_overflow_fail(loc);
        // With length 5, Excluded(1) and Included(3) give a = 2 and b = 4, selecting elements 2
        // and 3.
        b = end.value + 1;
    } else {
        b = end.value;
    }
    // Bounds 7..6 on length 5 fail here, not on length. Passing both checks leaves a <= b <= len,
    // so `slice_bounds` can subtract without wrapping.
    if (a > b) slice_index_order_fail(a, b, loc);
    if (b > len) slice_end_index_len_fail(b, len, loc);
    return {a, b};
}

}  // namespace kelp::core::slice::index

namespace kelp::core::slice::detail {

// The source length comes first, unlike the argument order of `copy_from_slice`.
void copy_len_mismatch_fail(usize src, usize dst, Location loc) {
    core::panicking::detail::panic_usize2("source slice length (", src, ") does not match destination slice length (",
                                          dst, ")", loc);
}

void clone_len_mismatch_fail(Location loc) {
    core::panicking::panic("destination and source slices have different lengths", loc);
}

}  // namespace kelp::core::slice::detail
