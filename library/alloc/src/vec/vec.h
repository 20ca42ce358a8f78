// `Vec<T>`: a growable array owning its elements, on `RawVec`.
#pragma once

#include <initializer_list>
#include <span>

#include "alloc/src/boxed/boxed.h"
#include "alloc/src/raw_vec/raw_vec.h"
#include "alloc/src/slice/slice.h"
#include "core/src/mem/mem.h"

namespace kelp::alloc::vec {

namespace detail {
[[noreturn]] KELP_API void insert_fail(usize index, usize len, Location loc);
[[noreturn]] KELP_API void remove_fail(usize index, usize len, Location loc);
[[noreturn]] KELP_API void swap_remove_fail(usize index, usize len, Location loc);
[[noreturn]] KELP_API void split_off_fail(usize at, usize len, Location loc);
}  // namespace detail

// Follows the panic-safety rule of core/src/ptr/ptr.h: element moves never panic (asserted where
// elements move); a panicking element destructor still drops the other elements and frees the
// block; a panicking copy or predicate leaves every element owned exactly once. Asks nothing of T
// outside function bodies, so `struct Tree { Vec<Tree> kids; };` works.
template <class T>
class Vec {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    constexpr Vec() noexcept = default;
    static Vec new_() { return Vec(); }
    // Room for exactly `capacity` elements; "capacity overflow" when the byte size overflows.
    static Vec with_capacity(usize capacity) {
        Vec v;
        v.buf_ = RawVec<T>::with_capacity(capacity);
        return v;
    }
    // `n` copies of `value`.
    static Vec from_elem(const T& value, usize n) {
        Vec v = with_capacity(n);
        // Counted one by one, so that a copy that panics leaves the earlier copies to be dropped.
        for (; v.len_ < n; ++v.len_) ::new (v.ptr() + v.len_) T(value);
        return v;
    }
    static Vec from(::std::span<const T> items) {
        Vec v = with_capacity(items.size());
        v.extend_from_slice(items);
        return v;
    }
    Vec(::std::initializer_list<T> items) : Vec(from(::std::span<const T>(items.begin(), items.size()))) {}
    // Adopts a block allocated with T's layout holding `len` live elements of `capacity`.
    static Vec from_raw_parts(T* ptr, usize len, usize capacity) {
        Vec v;
        v.buf_ = RawVec<T>::from_raw_parts(ptr, capacity);
        v.len_ = len;
        return v;
    }

    Vec(const Vec&) = delete;
    Vec& operator=(const Vec&) = delete;
    // Leaves `o` empty.
    Vec(Vec&& o) noexcept : buf_(::std::move(o.buf_)), len_(::kelp::core::mem::replace(o.len_, 0)) {}
    // The old elements are dropped last, after the new ones are installed: `o` may be owned by
    // one of them.
    Vec& operator=(Vec&& o) noexcept(false) {
        if (this != &o) {
            Vec old(::std::move(*this));
            buf_ = ::std::move(o.buf_);
            len_ = ::kelp::core::mem::replace(o.len_, 0);
        }
        return *this;
    }
    ~Vec() noexcept(false) { clear(); }

    // A deep copy with capacity equal to the length.
    Vec clone() const { return from(as_slice()); }

    usize len() const { return len_; }
    usize size() const { return len_; }
    bool is_empty() const { return len_ == 0; }
    usize capacity() const { return buf_.capacity(); }
    T* as_mut_ptr() { return buf_.ptr(); }
    const T* as_ptr() const { return buf_.ptr(); }
    T* data() { return buf_.ptr(); }
    const T* data() const { return buf_.ptr(); }
    ::std::span<const T> as_slice() const { return {buf_.ptr(), len_}; }
    ::std::span<T> as_mut_slice() { return {buf_.ptr(), len_}; }
    operator ::std::span<const T>() const { return as_slice(); }
    operator ::std::span<T>() { return as_mut_slice(); }

    T* begin() { return buf_.ptr(); }
    T* end() { return buf_.ptr() + len_; }
    const T* begin() const { return buf_.ptr(); }
    const T* end() const { return buf_.ptr() + len_; }

    // Element access; panics with "index out of bounds: the len is {} but the index is {}".
    // The panic names the expression that indexed.
    T& operator[](Located<usize> i) {
        if (i.value >= len_) [[unlikely]] core::panicking::panic_bounds_check(i.value, len_, i.loc);
        return buf_.ptr()[i.value];
    }
    const T& operator[](Located<usize> i) const {
        if (i.value >= len_) [[unlikely]] core::panicking::panic_bounds_check(i.value, len_, i.loc);
        return buf_.ptr()[i.value];
    }
    Option<T&> get(usize i) {
        if (i < len_) return Option<T&>(buf_.ptr()[i]);
        return {};
    }
    Option<const T&> get(usize i) const {
        if (i < len_) return Option<const T&>(buf_.ptr()[i]);
        return {};
    }
    Option<T&> first() { return get(0); }
    Option<T&> last() { return len_ ? get(len_ - 1) : Option<T&>(); }

    void reserve(usize additional) { buf_.reserve(len_, additional); }
    void reserve_exact(usize additional) { buf_.reserve_exact(len_, additional); }
    Result<Unit, TryReserveError> try_reserve(usize additional) { return buf_.try_reserve(len_, additional); }
    Result<Unit, TryReserveError> try_reserve_exact(usize additional) {
        return buf_.try_reserve_exact(len_, additional);
    }
    void shrink_to_fit() {
        if (capacity() > len_) buf_.shrink_to_fit(len_, len_);
    }

    void push(T value) {
        core::ptr::assert_moves_without_panic<T>();
        if (len_ == buf_.capacity()) buf_.reserve_for_push(len_);
        ::new (static_cast<void*>(buf_.ptr() + len_)) T(::std::move(value));
        ++len_;
    }
    template <class... A>
    T& emplace(A&&... args) {
        if (len_ == buf_.capacity()) {
            // The arguments may refer to our own elements: build the value before the block moves.
            T value(::std::forward<A>(args)...);
            buf_.reserve_for_push(len_);
            core::ptr::assert_moves_without_panic<T>();
            T* slot = ::new (static_cast<void*>(buf_.ptr() + len_)) T(::std::move(value));
            ++len_;
            return *slot;
        }
        T* slot = ::new (static_cast<void*>(buf_.ptr() + len_)) T(::std::forward<A>(args)...);
        ++len_;
        return *slot;
    }
    Option<T> pop() {
        core::ptr::assert_moves_without_panic<T>();
        if (len_ == 0) return {};
        --len_;
        T* p = buf_.ptr() + len_;
        Option<T> out(::std::move(*p));
        p->T::~T();
        return out;
    }
    // Panics with "insertion index (is {}) should be <= len (is {})".
    void insert(usize index, T value, Location loc = Location::caller()) {
        if (index > len_) detail::insert_fail(index, len_, loc);
        if (len_ == buf_.capacity()) buf_.reserve_for_push(len_);
        T* p = buf_.ptr();
        if constexpr (is_trivially_relocatable_v<T>) {
            ::std::memmove(static_cast<void*>(p + index + 1), static_cast<const void*>(p + index),
                           (len_ - index) * sizeof(T));
        } else {
            for (usize i = len_; i > index; --i) core::ptr::relocate(p + i, p + i - 1);
        }
        core::ptr::assert_moves_without_panic<T>();
        ::new (static_cast<void*>(p + index)) T(::std::move(value));
        ++len_;
    }
    // Panics with "removal index (is {}) should be < len (is {})".
    T remove(usize index, Location loc = Location::caller()) {
        if (index >= len_) detail::remove_fail(index, len_, loc);
        core::ptr::assert_moves_without_panic<T>();
        T* p = buf_.ptr();
        T out(::std::move(p[index]));
        p[index].T::~T();
        if constexpr (is_trivially_relocatable_v<T>) {
            ::std::memmove(static_cast<void*>(p + index), static_cast<const void*>(p + index + 1),
                           (len_ - index - 1) * sizeof(T));
        } else {
            for (usize i = index; i + 1 < len_; ++i) core::ptr::relocate(p + i, p + i + 1);
        }
        --len_;
        return out;
    }
    // Removes element `index`, moving the last one into its place. Panics with
    // "swap_remove index (is {}) should be < len (is {})".
    T swap_remove(usize index, Location loc = Location::caller()) {
        if (index >= len_) detail::swap_remove_fail(index, len_, loc);
        core::ptr::assert_moves_without_panic<T>();
        T* p = buf_.ptr();
        T out(::std::move(p[index]));
        p[index].T::~T();
        if (index != len_ - 1) core::ptr::relocate(p + index, p + len_ - 1);
        --len_;
        return out;
    }
    // Moves [at, len) into a new vector. Panics with "`at` split index (is {}) should be <= len (is {})".
    Vec split_off(usize at, Location loc = Location::caller()) {
        if (at > len_) detail::split_off_fail(at, len_, loc);
        usize n = len_ - at;
        Vec other = with_capacity(n);
        T* p = buf_.ptr();
        for (usize i = 0; i < n; ++i) core::ptr::relocate(other.buf_.ptr() + i, p + at + i);
        other.len_ = n;
        len_ = at;
        return other;
    }
    // Drops the elements from `new_len` on; no effect when new_len >= len. The length is set
    // first, so a panicking drop leaves a vector of the first new_len elements.
    void truncate(usize new_len) {
        if (new_len >= len_) return;
        usize n = len_ - new_len;
        len_ = new_len;
        core::ptr::drop_in_place(buf_.ptr() + new_len, n);
    }
    void clear() { truncate(0); }
    // Keeps the elements for which `keep(element)` is true, in order. A panicking predicate or
    // drop leaves the elements not yet looked at in place after the kept ones; none is lost or
    // dropped twice.
    template <class F>
    void retain(F&& keep) {
        core::ptr::assert_moves_without_panic<T>();
        struct Compact {
            Vec& v;
            usize len;     // elements before the retain
            usize read;    // the next element to look at
            usize kept;    // elements kept, at [0, kept)
            // On the normal path read == len; while unwinding, the tail is closed up.
            ~Compact() noexcept(false) {
                T* p = v.buf_.ptr();
                if (read != kept)
                    for (usize i = read; i < len; ++i) core::ptr::relocate(p + kept + (i - read), p + i);
                v.len_ = kept + (len - read);
            }
        } c{*this, len_, 0, 0};
        len_ = 0;  // while elements move, the vector owns none of them in its own right
        T* p = buf_.ptr();
        while (c.read < c.len) {
            T* e = p + c.read;
            if (keep(static_cast<const T&>(*e))) {
                if (c.read != c.kept) core::ptr::relocate(p + c.kept, e);
                ++c.read;
                ++c.kept;
            } else {
                ++c.read;  // counted as handled before the drop, which may panic
                e->T::~T();
            }
        }
    }
    // Sorts the elements (see alloc::slice::sort and core::slice::sort_unstable): stably or not,
    // by `<`, by less(a, b) (a predicate or a three-way comparison) or by key(a) < key(b). If the
    // comparison panics, the vector still holds every element once, in some order.
    void sort() { slice::sort(as_mut_slice()); }
    template <class F>
    void sort_by(F&& less) {
        slice::sort_by(as_mut_slice(), less);
    }
    template <class K>
    void sort_by_key(K&& key) {
        slice::sort_by_key(as_mut_slice(), key);
    }
    void sort_unstable() { core::slice::sort_unstable(as_mut_slice()); }
    template <class F>
    void sort_unstable_by(F&& less) {
        core::slice::sort_unstable_by(as_mut_slice(), less);
    }
    template <class K>
    void sort_unstable_by_key(K&& key) {
        core::slice::sort_unstable_by_key(as_mut_slice(), key);
    }
    // Appends copies of `items`, which may be a view of this vector's own elements.
    void extend_from_slice(::std::span<const T> items) {
        const T* src = items.data();
        usize n = items.size();
        if (n > capacity() - len_) {
            // Growing moves the block: a view of our own elements must follow it.
            auto at = reinterpret_cast<uintptr_t>(src), base = reinterpret_cast<uintptr_t>(buf_.ptr());
            bool own = at >= base && at < base + len_ * sizeof(T);
            reserve(n);
            if (own) src = buf_.ptr() + (at - base) / sizeof(T);
        }
        T* p = buf_.ptr() + len_;
        if constexpr (__is_trivially_copyable(T)) {
            if (n != 0) ::std::memcpy(static_cast<void*>(p), src, n * sizeof(T));
            len_ += n;
        } else {
            for (usize i = 0; i < n; ++i) {
                ::new (p + i) T(src[i]);
                ++len_;
            }
        }
    }
    template <class It>
    void extend(It first, It last) {
        for (; first != last; ++first) push(*first);
    }
    // Sets the length; the caller guarantees [0, new_len) are initialised and new_len <= capacity.
    void set_len(usize new_len) { len_ = new_len; }
    // Gives up ownership: (pointer, length, capacity).
    T* leak_raw(usize& len, usize& capacity) {
        T* p = buf_.ptr();
        len = len_;
        capacity = buf_.capacity();
        buf_.forget();
        len_ = 0;
        return p;
    }

    // Shrinks the capacity to the length and hands the elements to a boxed slice.
    Box<T[]> into_boxed_slice() && {
        shrink_to_fit();
        usize n = len_, c;
        T* p = leak_raw(n, c);
        return Box<T[]>::from_raw(p, n);
    }

    // Slice equality and lexicographic order (see core/src/slice/cmp.h).
    friend bool operator==(const Vec& a, const Vec& b) { return core::slice::eq(a.as_slice(), b.as_slice()); }
    friend auto operator<=>(const Vec& a, const Vec& b) { return core::slice::cmp(a.as_slice(), b.as_slice()); }

private:
    T* ptr() { return buf_.ptr(); }
    RawVec<T> buf_;
    usize len_ = 0;
};

}  // namespace kelp::alloc::vec

namespace kelp {
using alloc::vec::Vec;
template <class T>
struct is_trivially_relocatable<Vec<T>> : ::std::true_type {};
template <class T>
struct is_trivially_relocatable<RawVec<T>> : ::std::true_type {};
}  // namespace kelp
