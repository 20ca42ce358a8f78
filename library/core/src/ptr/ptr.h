// Values in raw memory under the library's panic-safety rule, which every owner follows:
//  (a) moving a value and destroying a moved-from value never panic (in the language a move is a
//      copy of bytes); owners assert it where they move, with `assert_moves_without_panic`;
//  (b) only the drop of a live value may panic: an owner updates its bookkeeping (length, tag,
//      pointer) before running a destructor, keeps dropping the remaining values while unwinding
//      (a second panic aborts) and frees its block from a guard;
//  (c) assignment takes the old value out, installs the new one and drops the old one last.
#pragma once

#include <new>
#include <type_traits>

#include "core/src/primitive.h"

namespace kelp::core::ptr {

// Whether moving a T into raw memory cannot throw. The construction itself is tested:
// `is_nothrow_move_constructible` also asks about the destructor, which may panic.
template <class T>
inline constexpr bool moves_without_panic =
    noexcept(::new (static_cast<void*>(nullptr)) T(static_cast<T&&>(*static_cast<T*>(nullptr))));

// Call inside the members that move values (not at class scope: element types may still be
// incomplete there).
template <class T>
constexpr void assert_moves_without_panic() {
    static_assert(moves_without_panic<T>,
                  "kelp owners move their values and require moves that cannot panic: give the element type a "
                  "noexcept move constructor");
}

// Moves *src into the raw memory at dst and ends the source's life. The two must not overlap.
// Trivially relocatable values move as bytes.
template <class T>
inline void relocate(T* dst, T* src) noexcept {
    assert_moves_without_panic<T>();
    if constexpr (is_trivially_relocatable_v<T>) {
        __builtin_memcpy(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T));
    } else {
        ::new (static_cast<void*>(dst)) T(static_cast<T&&>(*src));
        src->T::~T();
    }
}

// `relocate` of n consecutive values between ranges that do not overlap.
template <class T>
inline void relocate_n(T* dst, T* src, usize n) noexcept {
    assert_moves_without_panic<T>();
    if (n == 0) return;
    if constexpr (is_trivially_relocatable_v<T>) {
        __builtin_memcpy(static_cast<void*>(dst), static_cast<const void*>(src), n * sizeof(T));
    } else {
        for (usize i = 0; i < n; ++i) relocate(dst + i, src + i);
    }
}

// `relocate` of n consecutive values where the ranges may overlap (a shift within one array).
template <class T>
inline void relocate_overlapping(T* dst, T* src, usize n) noexcept {
    assert_moves_without_panic<T>();
    if (n == 0 || dst == src) return;
    if constexpr (is_trivially_relocatable_v<T>) {
        __builtin_memmove(static_cast<void*>(dst), static_cast<const void*>(src), n * sizeof(T));
    } else if (dst < src) {
        for (usize i = 0; i < n; ++i) relocate(dst + i, src + i);
    } else {
        for (usize i = n; i-- > 0;) relocate(dst + i, src + i);
    }
}

// Raw storage for one value held outside its array.
template <class T>
struct Slot {
    alignas(T) unsigned char bytes[sizeof(T)];
    T* get() noexcept { return reinterpret_cast<T*>(bytes); }
};

// Exchanges two values; `a` and `b` may be the same object.
template <class T>
inline void swap(T* a, T* b) noexcept {
    if (a == b) return;
    Slot<T> tmp;
    relocate(tmp.get(), a);
    relocate(a, b);
    relocate(b, tmp.get());
}

// Destroys the n values at p in order. When one destructor panics, the rest are still destroyed
// while the panic unwinds.
template <class T>
void drop_in_place(T* p, usize n) {
    if constexpr (!::std::is_trivially_destructible_v<T>) {
        usize i = 0;
        struct Rest {
            T* p;
            usize& i;
            usize n;
            // Does nothing unless a destructor panicked: then i names the first value not yet dropped.
            ~Rest() noexcept(false) {
                while (i < n) p[i++].T::~T();
            }
        } rest{p, i, n};
        while (i < n) p[i++].T::~T();
    }
}

}  // namespace kelp::core::ptr
