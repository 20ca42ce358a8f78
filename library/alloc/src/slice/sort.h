// The stable sort: a natural merge sort in the manner of TimSort. It finds runs scanning
// backwards, extends short ones to 10 elements by insertion, and merges them through a scratch
// buffer of half the input, copying only the shorter run of each merge.
//
// If `is_less` panics, every element is still in the slice exactly once: the element or the
// stretch of scratch buffer held outside the slice is written back by a guard during unwinding.
#pragma once

#include <span>

#include "alloc/src/raw_vec/raw_vec.h"
#include "core/src/slice/sort.h"

namespace kelp::alloc::slice {

namespace detail {

using core::ptr::relocate;
using core::ptr::relocate_n;
// Inserts v[0] into the sorted v[1..len), as the unstable sort does.
using core::slice::sort::detail::shift_head;

// The unconsumed part [start, end) of the scratch buffer and where it goes: written back into the
// slice on every exit, so that a panicking comparison loses nothing.
template <class T>
struct MergeHole {
    T* start;
    T* end;
    T* dest;
    MergeHole(T* s, T* e, T* d) noexcept : start(s), end(e), dest(d) {}
    MergeHole(const MergeHole&) = delete;
    MergeHole& operator=(const MergeHole&) = delete;
    ~MergeHole() noexcept { relocate_n(dest, start, static_cast<usize>(end - start)); }
};

// Merges the sorted runs v[0..mid) and v[mid..len) into v, using `buf` (room for
// min(mid, len - mid) elements) for the shorter one. Ties keep the left run's element first.
template <class T, class F>
void merge(T* v, usize len, usize mid, T* buf, F& is_less) {
    T* v_mid = v + mid;
    T* v_end = v + len;
    if (mid <= len - mid) {
        relocate_n(buf, v, mid);
        MergeHole<T> hole{buf, buf + mid, v};
        T* right = v_mid;
        // Branch-free steps: on random input the outcome of each comparison is a coin toss.
        while (hole.start < hole.end && right < v_end) {
            bool take_right = is_less(*right, *hole.start);
            relocate(hole.dest, take_right ? right : hole.start);
            ++hole.dest;
            right += take_right;
            hole.start += !take_right;
        }
    } else {
        relocate_n(buf, v_mid, len - mid);
        MergeHole<T> hole{buf, buf + (len - mid), v_mid};
        T* out = v_end;
        while (v < hole.dest && buf < hole.end) {
            bool take_left = is_less(hole.end[-1], hole.dest[-1]);
            --out;
            relocate(out, take_left ? hole.dest - 1 : hole.end - 1);
            hole.dest -= take_left;
            hole.end -= !take_left;
        }
    }
}

struct Run {
    usize start;
    usize len;
};

// Which pair of runs to merge next, as the index of the right one (the pair is r + 1, r), or -1.
// Checking four runs keeps the length invariants true for the whole stack; a run that starts at 0
// forces the final collapse.
inline isize collapse(const Run* runs, usize n) {
    if (n >= 2 && (runs[n - 1].start == 0 || runs[n - 2].len <= runs[n - 1].len ||
                   (n >= 3 && runs[n - 3].len <= runs[n - 2].len + runs[n - 1].len) ||
                   (n >= 4 && runs[n - 4].len <= runs[n - 3].len + runs[n - 2].len))) {
        if (n >= 3 && runs[n - 3].len < runs[n - 1].len) return static_cast<isize>(n - 3);
        return static_cast<isize>(n - 2);
    }
    return -1;
}

}  // namespace detail

// Sorts `v` in place, keeping equal elements in their order. O(n log n) comparisons, O(n) for
// input made of few runs. Allocates len / 2 elements and the run stack (not below 21 elements);
// allocation failure takes the allocation-error path.
template <class T, class F>
void merge_sort(::std::span<T> v_span, F&& is_less) {
    constexpr usize MAX_INSERTION = 20;
    constexpr usize MIN_RUN = 10;
    T* v = v_span.data();
    usize len = v_span.size();
    if (len <= MAX_INSERTION) {
        for (usize i = len; i-- > 1;) detail::shift_head(v + i - 1, len - i + 1, is_less);
        return;
    }

    // Holds only bitwise copies of elements, never live values of its own: dropping it frees.
    RawVec<T> buf = RawVec<T>::with_capacity(len / 2);
    RawVec<detail::Run> runs = RawVec<detail::Run>::with_capacity(16);
    usize nruns = 0;

    usize end = len;
    while (end > 0) {
        usize start = end - 1;
        if (start > 0) {
            --start;
            if (is_less(v[start + 1], v[start])) {
                // Strictly descending: reversing it keeps the sort stable.
                while (start > 0 && is_less(v[start], v[start - 1])) --start;
                for (usize i = start, j = end - 1; i < j; ++i, --j) core::ptr::swap(&v[i], &v[j]);
            } else {
                while (start > 0 && !is_less(v[start], v[start - 1])) --start;
            }
        }
        while (start > 0 && end - start < MIN_RUN) {
            --start;
            detail::shift_head(v + start, end - start, is_less);
        }
        if (nruns == runs.capacity()) runs.reserve(nruns, 1);
        runs.ptr()[nruns++] = {start, end - start};
        end = start;

        for (;;) {
            isize r = detail::collapse(runs.ptr(), nruns);
            if (r < 0) break;
            detail::Run* rs = runs.ptr();
            detail::Run left = rs[r + 1], right = rs[r];
            detail::merge(v + left.start, left.len + right.len, left.len, buf.ptr(), is_less);
            rs[r] = {left.start, left.len + right.len};
            for (usize i = static_cast<usize>(r) + 1; i + 1 < nruns; ++i) rs[i] = rs[i + 1];
            --nruns;
        }
    }
}

}  // namespace kelp::alloc::slice
