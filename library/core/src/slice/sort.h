// The unstable sort: pattern-defeating quicksort with block partitioning, insertion sort for short
// slices and a heapsort fallback. It never allocates and recurses only into the shorter side.
//
// `is_less(a, b)` is true when a must come before b. If it panics, every element is still in the
// slice exactly once (in some order): every element held outside the slice is owned by a guard
// that puts it back during unwinding. An inconsistent order may leave the slice unsorted but never
// reads or writes outside it.
#pragma once

#include <span>

#include "core/src/ptr/ptr.h"

namespace kelp::core::slice::sort {

namespace detail {

using ptr::relocate;
using ptr::Slot;

// Writes the held element `src` into the slot `dest` on every exit, unwinding included: the
// saved pivot back into its slot, or the element being inserted into the hole that moves as its
// neighbours slide over (where it serves as the insertion hole).
template <class T>
struct CopyOnDrop {
    T* src;
    T* dest;
    CopyOnDrop(T* s, T* d) noexcept : src(s), dest(d) {}
    CopyOnDrop(const CopyOnDrop&) = delete;
    CopyOnDrop& operator=(const CopyOnDrop&) = delete;
    ~CopyOnDrop() noexcept { relocate(dest, src); }
};

// Moves v[len-1] left while it is less than its left neighbour.
template <class T, class F>
inline __attribute__((always_inline)) void shift_tail(T* v, usize len, F& is_less) {
    if (len < 2 || !is_less(v[len - 1], v[len - 2])) return;
    Slot<T> tmp;
    relocate(tmp.get(), &v[len - 1]);
    CopyOnDrop<T> hole{tmp.get(), &v[len - 2]};
    relocate(&v[len - 1], &v[len - 2]);
    for (usize i = len - 2; i-- > 0;) {
        if (!is_less(*tmp.get(), v[i])) break;
        relocate(&v[i + 1], &v[i]);
        hole.dest = &v[i];
    }
}

// Moves v[0] right while its right neighbour is less than it.
template <class T, class F>
void shift_head(T* v, usize len, F& is_less) {
    if (len < 2 || !is_less(v[1], v[0])) return;
    Slot<T> tmp;
    relocate(tmp.get(), &v[0]);
    CopyOnDrop<T> hole{tmp.get(), &v[1]};
    relocate(&v[0], &v[1]);
    for (usize i = 2; i < len; ++i) {
        if (!is_less(v[i], *tmp.get())) break;
        relocate(&v[i - 1], &v[i]);
        hole.dest = &v[i];
    }
}

template <class T, class F>
void insertion_sort(T* v, usize len, F& is_less) {
    for (usize i = 1; i < len; ++i) shift_tail(v, i + 1, is_less);
}

// Sorts a few out-of-order elements by shifting; true when the slice ends up sorted. Gives up
// after 5 steps, and at once below 50 elements, where shifting is not worth it.
template <class T, class F>
bool partial_insertion_sort(T* v, usize len, F& is_less) {
    constexpr usize MAX_STEPS = 5;
    constexpr usize SHORTEST_SHIFTING = 50;
    usize i = 1;
    for (usize step = 0; step < MAX_STEPS; ++step) {
        while (i < len && !is_less(v[i], v[i - 1])) ++i;
        if (i == len) return true;
        if (len < SHORTEST_SHIFTING) return false;
        ptr::swap(&v[i - 1], &v[i]);
        shift_tail(v, i, is_less);
        shift_head(v + i, len - i, is_less);
    }
    return false;
}

template <class T, class F>
void heapsort(T* v, usize len, F& is_less) {
    auto sift_down = [&](usize n, usize node) {
        for (;;) {
            usize left = 2 * node + 1, right = 2 * node + 2;
            usize greater = right < n && is_less(v[left], v[right]) ? right : left;
            if (greater >= n || !is_less(v[node], v[greater])) return;
            ptr::swap(&v[node], &v[greater]);
            node = greater;
        }
    };
    for (usize i = len / 2; i-- > 0;) sift_down(len, i);
    for (usize i = len; i-- > 1;) {
        ptr::swap(&v[0], &v[i]);
        sift_down(i, 0);
    }
}

// Partitions v[0..len) into elements less than `pivot` followed by the others; returns the number
// of the former. Scans blocks of up to 128 elements branch-free, recording the offsets of the
// misplaced ones, then exchanges them pairwise as one cyclic permutation.
template <class T, class F>
usize partition_in_blocks(T* v, usize len, const T& pivot, F& is_less) {
    constexpr usize BLOCK = 128;

    T* l = v;
    usize block_l = BLOCK;
    u8* start_l = nullptr;
    u8* end_l = nullptr;
    u8 offsets_l[BLOCK];

    T* r = v + len;
    usize block_r = BLOCK;
    u8* start_r = nullptr;
    u8* end_r = nullptr;
    u8 offsets_r[BLOCK];

    for (;;) {
        usize width = static_cast<usize>(r - l);
        bool is_done = width <= 2 * BLOCK;
        if (is_done) {
            // The last pass: split what is left between the blocks so that they meet exactly.
            usize rem = width;
            if (start_l < end_l || start_r < end_r) rem -= BLOCK;
            if (start_l < end_l) {
                block_r = rem;
            } else if (start_r < end_r) {
                block_l = rem;
            } else {
                block_l = rem / 2;
                block_r = rem - block_l;
            }
        }

        if (start_l == end_l) {
            start_l = offsets_l;
            end_l = offsets_l;
            T* elem = l;
            usize i = 0;
            // Unrolled: the loop overhead is as large as the work of one element.
            for (; i + 4 <= block_l; i += 4, elem += 4) {
                *end_l = static_cast<u8>(i);
                end_l += !is_less(elem[0], pivot);
                *end_l = static_cast<u8>(i + 1);
                end_l += !is_less(elem[1], pivot);
                *end_l = static_cast<u8>(i + 2);
                end_l += !is_less(elem[2], pivot);
                *end_l = static_cast<u8>(i + 3);
                end_l += !is_less(elem[3], pivot);
            }
            for (; i < block_l; ++i, ++elem) {
                *end_l = static_cast<u8>(i);
                end_l += !is_less(*elem, pivot);
            }
        }
        if (start_r == end_r) {
            start_r = offsets_r;
            end_r = offsets_r;
            T* elem = r;
            usize i = 0;
            for (; i + 4 <= block_r; i += 4, elem -= 4) {
                *end_r = static_cast<u8>(i);
                end_r += is_less(elem[-1], pivot);
                *end_r = static_cast<u8>(i + 1);
                end_r += is_less(elem[-2], pivot);
                *end_r = static_cast<u8>(i + 2);
                end_r += is_less(elem[-3], pivot);
                *end_r = static_cast<u8>(i + 3);
                end_r += is_less(elem[-4], pivot);
            }
            for (; i < block_r; ++i) {
                --elem;
                *end_r = static_cast<u8>(i);
                end_r += is_less(*elem, pivot);
            }
        }

        usize count = ::std::min(static_cast<usize>(end_l - start_l), static_cast<usize>(end_r - start_r));
        if (count > 0) {
            auto left = [&] { return l + *start_l; };
            auto right = [&] { return r - *start_r - 1; };
            // One cycle instead of `count` swaps: about half the moves. Nothing here can panic.
            Slot<T> tmp;
            relocate(tmp.get(), left());
            relocate(left(), right());
            for (usize i = 1; i < count; ++i) {
                ++start_l;
                relocate(right(), left());
                ++start_r;
                relocate(left(), right());
            }
            relocate(right(), tmp.get());
            ++start_l;
            ++start_r;
        }

        if (start_l == end_l) l += block_l;
        if (start_r == end_r) r -= block_r;
        if (is_done) break;
    }

    // One block still holds misplaced elements: move them to the far end of the other side.
    if (start_l < end_l) {
        while (start_l < end_l) {
            --end_l;
            ptr::swap(l + *end_l, r - 1);
            --r;
        }
        return static_cast<usize>(r - v);
    }
    if (start_r < end_r) {
        while (start_r < end_r) {
            --end_r;
            ptr::swap(l, r - *end_r - 1);
            ++l;
        }
    }
    return static_cast<usize>(l - v);
}

struct Partitioned {
    usize mid;
    bool was_partitioned;
};

// Partitions around v[pivot]: on return v[..mid] < v[mid] (the pivot) <= v[mid+1..].
// `was_partitioned` says no element was out of place.
template <class T, class F>
Partitioned partition(T* v, usize len, usize pivot, F& is_less) {
    ptr::swap(&v[0], &v[pivot]);
    usize mid;
    bool was_partitioned;
    {
        // A local copy of the pivot keeps it in registers during the scans; the guard puts it
        // back into v[0] however the scope ends.
        Slot<T> tmp;
        relocate(tmp.get(), &v[0]);
        CopyOnDrop<T> guard{tmp.get(), &v[0]};
        const T& p = *tmp.get();
        T* w = v + 1;
        usize l = 0, r = len - 1;
        while (l < r && is_less(w[l], p)) ++l;
        while (l < r && !is_less(w[r - 1], p)) --r;
        mid = l + partition_in_blocks(w + l, r - l, p, is_less);
        was_partitioned = l >= r;
    }
    ptr::swap(&v[0], &v[mid]);
    return {mid, was_partitioned};
}

// Partitions around v[pivot], taken to be no greater than any element: moves the elements equal
// to it to the front and returns their number, the pivot included.
template <class T, class F>
usize partition_equal(T* v, usize len, usize pivot, F& is_less) {
    ptr::swap(&v[0], &v[pivot]);
    Slot<T> tmp;
    relocate(tmp.get(), &v[0]);
    CopyOnDrop<T> guard{tmp.get(), &v[0]};
    const T& p = *tmp.get();
    T* w = v + 1;
    usize l = 0, r = len - 1;
    for (;;) {
        while (l < r && !is_less(p, w[l])) ++l;
        while (l < r && is_less(p, w[r - 1])) --r;
        if (l >= r) break;
        --r;
        ptr::swap(&w[l], &w[r]);
        ++l;
    }
    return l + 1;
}

// Scatters a few elements around the middle to break up patterns that made the last partition
// unbalanced. Deterministic: seeded with the length.
template <class T>
void break_patterns(T* v, usize len) {
    if (len < 8) return;
    u32 random = static_cast<u32>(len);
    auto gen_u32 = [&] {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return random;
    };
    auto gen_usize = [&] {
        u64 hi = gen_u32();
        u64 lo = gen_u32();
        return static_cast<usize>((hi << 32) | lo);
    };
    usize modulus = usize(1) << (64 - __builtin_clzll(static_cast<unsigned long long>(len - 1)));
    usize pos = len / 4 * 2;
    for (usize i = 0; i < 3; ++i) {
        usize other = gen_usize() & (modulus - 1);
        if (other >= len) other -= len;
        ptr::swap(&v[pos - 1 + i], &v[other]);
    }
}

struct Pivot {
    usize index;
    bool likely_sorted;
};

// Median of three (of medians of three from 50 elements on). Many exchanges mean a descending
// slice, which is reversed at once.
template <class T, class F>
Pivot choose_pivot(T* v, usize len, F& is_less) {
    constexpr usize SHORTEST_MEDIAN_OF_MEDIANS = 50;
    constexpr usize MAX_SWAPS = 4 * 3;
    usize a = len / 4 * 1, b = len / 4 * 2, c = len / 4 * 3;
    usize swaps = 0;
    if (len >= 8) {
        auto sort2 = [&](usize& x, usize& y) {
            if (is_less(v[y], v[x])) {
                usize t = x;
                x = y;
                y = t;
                ++swaps;
            }
        };
        auto sort3 = [&](usize& x, usize& y, usize& z) {
            sort2(x, y);
            sort2(y, z);
            sort2(x, y);
        };
        if (len >= SHORTEST_MEDIAN_OF_MEDIANS) {
            auto sort_adjacent = [&](usize& x) {
                usize lo = x - 1, hi = x + 1;
                sort3(lo, x, hi);
            };
            sort_adjacent(a);
            sort_adjacent(b);
            sort_adjacent(c);
        }
        sort3(a, b, c);
    }
    if (swaps < MAX_SWAPS) return {b, swaps == 0};
    for (usize i = 0, j = len - 1; i < j; ++i, --j) ptr::swap(&v[i], &v[j]);
    return {len - 1 - b, true};
}

// Sorts v[0..len). `pred`, when set, is an element just left of the slice that is no greater than
// any element in it. After `limit` unbalanced partitions the rest goes to heapsort.
template <class T, class F>
void recurse(T* v, usize len, F& is_less, const T* pred, u32 limit) {
    constexpr usize MAX_INSERTION = 20;
    bool was_balanced = true;
    bool was_partitioned = true;
    for (;;) {
        if (len <= MAX_INSERTION) {
            insertion_sort(v, len, is_less);
            return;
        }
        if (limit == 0) {
            heapsort(v, len, is_less);
            return;
        }
        if (!was_balanced) {
            break_patterns(v, len);
            --limit;
        }
        Pivot pv = choose_pivot(v, len, is_less);
        if (was_balanced && was_partitioned && pv.likely_sorted) {
            if (partial_insertion_sort(v, len, is_less)) return;
        }
        // The pivot equals the predecessor, the minimum: the elements equal to it are in place.
        if (pred != nullptr && !is_less(*pred, v[pv.index])) {
            usize mid = partition_equal(v, len, pv.index, is_less);
            v += mid;
            len -= mid;
            continue;
        }
        Partitioned pt = partition(v, len, pv.index, is_less);
        usize mid = pt.mid;
        was_balanced = ::std::min(mid, len - mid) >= len / 8;
        was_partitioned = pt.was_partitioned;
        T* left = v;
        usize left_len = mid;
        T* pivot = v + mid;
        T* right = v + mid + 1;
        usize right_len = len - mid - 1;
        if (left_len < right_len) {
            recurse(left, left_len, is_less, pred, limit);
            v = right;
            len = right_len;
            pred = pivot;
        } else {
            recurse(right, right_len, is_less, static_cast<const T*>(pivot), limit);
            v = left;
            len = left_len;
        }
    }
}

}  // namespace detail

// Sorts `v` in place, not keeping the order of equal elements. O(n log n) comparisons in the worst
// case, O(n) for sorted, reversed and nearly sorted input; no allocation.
template <class T, class F>
void quicksort(::std::span<T> v, F&& is_less) {
    usize len = v.size();
    if (len < 2) return;
    u32 limit = static_cast<u32>(64 - __builtin_clzll(static_cast<unsigned long long>(len)));
    detail::recurse(v.data(), len, is_less, static_cast<const T*>(nullptr), limit);
}

}  // namespace kelp::core::slice::sort
