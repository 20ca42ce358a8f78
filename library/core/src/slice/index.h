// The index-range panics of slices ("range end index 6 out of range for slice of length 5", ...),
// range bounds, and taking a sub-slice of any contiguous range with those checks.
#pragma once

#include <span>
#include <utility>

#include "core/src/panic/location.h"
#include "core/src/slice/contiguous.h"

namespace kelp::core::slice::index {

// Each panics with its fixed message and never returns.
// "range start index {index} out of range for slice of length {len}"
[[noreturn]] KELP_API void slice_start_index_len_fail(usize index, usize len, Location loc = Location::caller());
// "range end index {index} out of range for slice of length {len}"
[[noreturn]] KELP_API void slice_end_index_len_fail(usize index, usize len, Location loc = Location::caller());
// "slice index starts at {index} but ends at {end}"
[[noreturn]] KELP_API void slice_index_order_fail(usize index, usize end, Location loc = Location::caller());
// "attempted to index slice from after maximum usize"
[[noreturn]] KELP_API void slice_start_index_overflow_fail(Location loc = Location::caller());
// "attempted to index slice up to maximum usize"
[[noreturn]] KELP_API void slice_end_index_overflow_fail(Location loc = Location::caller());

// One end of a range: included, excluded, or absent.
struct Bound {
    enum class Kind : u8 { Included, Excluded, Unbounded };
    Kind kind;
    usize value;
    static constexpr Bound Included(usize v) { return {Kind::Included, v}; }
    static constexpr Bound Excluded(usize v) { return {Kind::Excluded, v}; }
    static constexpr Bound Unbounded() { return {Kind::Unbounded, 0}; }
};

// The exclusive range [start, end) that the bounds select in a slice of `len` elements. An
// excluded start or included end at the largest value panics with the overflow failures; then
// a range without an end checks start > len (start failure), any other start > end (order
// failure) before end > len (end failure).
KELP_API ::std::pair<usize, usize> range(Bound start, Bound end, usize len, Location loc = Location::caller());

}  // namespace kelp::core::slice::index

namespace kelp::core::slice {

// Sub-slices of any contiguous range (a span, a `Vec`, an array), checked as slice indexing is:
// v[begin..end] panics with the order failure when begin > end, else the end failure when
// end > len; v[begin..] with the start failure; v[..end] with the end failure; the inclusive
// forms with the end overflow failure at the largest index value.
template <class R>
auto slice(R&& r, usize begin, usize end, Location loc = Location::caller()) {
    auto s = detail::span_of(r);
    if (begin > end) [[unlikely]] index::slice_index_order_fail(begin, end, loc);
    if (end > s.size()) [[unlikely]] index::slice_end_index_len_fail(end, s.size(), loc);
    return s.subspan(begin, end - begin);
}
template <class R>
auto slice_from(R&& r, usize begin, Location loc = Location::caller()) {
    auto s = detail::span_of(r);
    if (begin > s.size()) [[unlikely]] index::slice_start_index_len_fail(begin, s.size(), loc);
    return s.subspan(begin);
}
template <class R>
auto slice_to(R&& r, usize end, Location loc = Location::caller()) {
    auto s = detail::span_of(r);
    if (end > s.size()) [[unlikely]] index::slice_end_index_len_fail(end, s.size(), loc);
    return s.first(end);
}
template <class R>
auto slice_inclusive(R&& r, usize begin, usize last, Location loc = Location::caller()) {
    if (last == ~usize{0}) [[unlikely]] index::slice_end_index_overflow_fail(loc);
    return slice(r, begin, last + 1, loc);
}
template <class R>
auto slice_to_inclusive(R&& r, usize last, Location loc = Location::caller()) {
    if (last == ~usize{0}) [[unlikely]] index::slice_end_index_overflow_fail(loc);
    return slice_to(r, last + 1, loc);
}
// The sub-slice that the bounds select (see `index::range`).
template <class R>
auto slice_bounds(R&& r, index::Bound begin, index::Bound end, Location loc = Location::caller()) {
    auto s = detail::span_of(r);
    auto [a, b] = index::range(begin, end, s.size(), loc);
    return s.subspan(a, b - a);
}

}  // namespace kelp::core::slice
