// `RawVec<T>`: the storage of `Vec` and `String`, a pointer and a capacity grown by the
// amortised policy (doubling, minimum 8 / 4 / 1 elements by element size).
#pragma once

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "alloc/src/alloc/alloc.h"
#include "alloc/src/collections/collections.h"
#include "core/src/mem/mem.h"
#include "core/src/ptr/ptr.h"
#include "core/src/result/result.h"

namespace kelp::alloc::raw_vec {

namespace detail {

// New capacity for len + additional elements: amortised (doubling, with the minimum non-zero
// capacity) or exact. Err on overflow of the count or of the byte size.
KELP_API Result<usize, TryReserveError> grown_capacity(usize cap, usize len, usize additional, usize elem_size,
                                                       bool exact);
// Allocates or reallocates (when `old_bytes` > 0) a block; null on allocator failure.
KELP_API u8* grow_block(u8* ptr, usize old_bytes, usize new_bytes, usize align);
[[noreturn]] KELP_API void capacity_overflow(Location loc = Location::caller());
[[noreturn]] KELP_API void shrink_larger(Location loc = Location::caller());
// Panics with "capacity overflow" on a multiplication overflow; otherwise the byte size.
KELP_API usize array_bytes(usize count, usize elem_size);

}  // namespace detail

// Asks nothing of T outside function bodies, so that a T may hold a `Vec<T>`.
template <class T>
class RawVec {
public:
    constexpr RawVec() noexcept : ptr_(dangling()), cap_(0) {}
    // Capacity exactly `capacity`; panics with "capacity overflow" when the byte size overflows,
    // aborts through the allocation-error path when the allocator fails.
    static RawVec allocate_in(usize capacity, bool zeroed) {
        RawVec v;
        usize bytes = detail::array_bytes(capacity, sizeof(T));
        if (bytes == 0) return v;
        u8* p = zeroed ? __kelp_alloc_zeroed(bytes, alignof(T)) : __kelp_alloc(bytes, alignof(T));
        if (p == nullptr) alloc::handle_alloc_error({bytes, alignof(T)});
        v.ptr_ = reinterpret_cast<T*>(p);
        v.cap_ = capacity;
        return v;
    }
    static RawVec with_capacity(usize capacity) { return allocate_in(capacity, false); }
    static RawVec with_capacity_zeroed(usize capacity) { return allocate_in(capacity, true); }
    // Adopts a block of `capacity` elements allocated with this element's layout.
    static RawVec from_raw_parts(T* ptr, usize capacity) {
        RawVec v;
        v.ptr_ = ptr;
        v.cap_ = capacity;
        return v;
    }

    RawVec(const RawVec&) = delete;
    RawVec& operator=(const RawVec&) = delete;
    RawVec(RawVec&& o) noexcept : ptr_(::kelp::core::mem::replace(o.ptr_, dangling())), cap_(::kelp::core::mem::replace(o.cap_, 0)) {}
    RawVec& operator=(RawVec&& o) noexcept {
        if (this != &o) {
            release();
            ptr_ = ::kelp::core::mem::replace(o.ptr_, dangling());
            cap_ = ::kelp::core::mem::replace(o.cap_, 0);
        }
        return *this;
    }
    // Frees the block; the elements must already be destroyed by the owner.
    ~RawVec() { release(); }

    T* ptr() const { return ptr_; }
    usize capacity() const { return cap_; }

    // Makes room for `additional` more elements after `len` (amortised growth). Panics with
    // "capacity overflow"; allocation failure aborts. Elements [0, len) are kept.
    void reserve(usize len, usize additional) {
        if (cap_ - len >= additional) return;
        grow_or_fail(len, additional, false);
    }
    void reserve_for_push(usize len) { grow_or_fail(len, 1, false); }
    // The same with a new capacity of exactly len + additional.
    void reserve_exact(usize len, usize additional) {
        if (cap_ - len >= additional) return;
        grow_or_fail(len, additional, true);
    }
    // As `reserve`, reporting failures instead; on failure nothing changes.
    Result<Unit, TryReserveError> try_reserve(usize len, usize additional) {
        if (cap_ - len >= additional) return Ok();
        return grow(len, additional, false);
    }
    Result<Unit, TryReserveError> try_reserve_exact(usize len, usize additional) {
        if (cap_ - len >= additional) return Ok();
        return grow(len, additional, true);
    }
    // Shrinks to `capacity`, keeping the first `live` elements (live <= capacity, which the caller
    // guarantees). Panics with "Tried to shrink to a larger capacity" when capacity exceeds the
    // current one.
    void shrink_to_fit(usize capacity, usize live, Location loc = Location::caller()) {
        if (capacity > cap_) detail::shrink_larger(loc);
        if (cap_ == 0 || capacity == cap_) return;
        if (capacity == 0) {
            release();
            ptr_ = dangling();
            cap_ = 0;
            return;
        }
        usize new_bytes = capacity * sizeof(T);
        u8* p;
        if constexpr (is_trivially_relocatable_v<T>) {
            p = __kelp_realloc(reinterpret_cast<u8*>(ptr_), cap_ * sizeof(T), alignof(T), new_bytes);
            if (p == nullptr) alloc::handle_alloc_error({new_bytes, alignof(T)});
        } else {
            p = __kelp_alloc(new_bytes, alignof(T));
            if (p == nullptr) alloc::handle_alloc_error({new_bytes, alignof(T)});
            relocate(reinterpret_cast<T*>(p), live);
            __kelp_dealloc(reinterpret_cast<u8*>(ptr_), cap_ * sizeof(T), alignof(T));
        }
        ptr_ = reinterpret_cast<T*>(p);
        cap_ = capacity;
    }
    // Forgets the block without freeing it (ownership passed elsewhere).
    void forget() {
        ptr_ = dangling();
        cap_ = 0;
    }

private:
    static T* dangling() { return reinterpret_cast<T*>(alignof(T)); }

    void release() {
        if (cap_ != 0) __kelp_dealloc(reinterpret_cast<u8*>(ptr_), cap_ * sizeof(T), alignof(T));
    }

    void grow_or_fail(usize len, usize additional, bool exact) {
        auto r = grow(len, additional, exact);
        if (r.is_err()) {
            TryReserveError e = ::std::move(r).unwrap_err_unchecked();
            if (e.kind() == TryReserveError::Kind::CapacityOverflow) detail::capacity_overflow();
            alloc::handle_alloc_error(e.layout());
        }
    }

    // Moves the first `count` elements to `dst` (types that cannot be moved as bytes).
    void relocate(T* dst, usize count) {
        for (usize i = 0; i < count; ++i) core::ptr::relocate(dst + i, ptr_ + i);
    }

    Result<Unit, TryReserveError> grow(usize len, usize additional, bool exact) {
        Result<usize, TryReserveError> cap = detail::grown_capacity(cap_, len, additional, sizeof(T), exact);
        if (cap.is_err()) return Err(::std::move(cap).unwrap_err_unchecked());
        usize new_cap = cap.value();
        usize new_bytes = new_cap * sizeof(T);
        u8* p;
        if constexpr (is_trivially_relocatable_v<T>) {
            p = detail::grow_block(reinterpret_cast<u8*>(ptr_), cap_ * sizeof(T), new_bytes, alignof(T));
            if (p == nullptr) return Err(TryReserveError::alloc_error({new_bytes, alignof(T)}));
        } else {
            p = detail::grow_block(nullptr, 0, new_bytes, alignof(T));
            if (p == nullptr) return Err(TryReserveError::alloc_error({new_bytes, alignof(T)}));
            relocate(reinterpret_cast<T*>(p), len);
            release();
        }
        ptr_ = reinterpret_cast<T*>(p);
        cap_ = new_cap;
        return Ok();
    }

    T* ptr_;
    usize cap_;
};

}  // namespace kelp::alloc::raw_vec

namespace kelp {
using alloc::raw_vec::RawVec;
}
