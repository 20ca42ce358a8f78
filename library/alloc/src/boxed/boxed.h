// Owned heap values: `Box<T>`, boxed slices `Box<T[]>`, and the type-erased `Box<Any>`.
// All allocate through the global entry points.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "alloc/src/alloc/alloc.h"
#include "core/src/any/any.h"
#include "core/src/option/option.h"
#include "core/src/result/result.h"

namespace kelp::alloc::boxed {

using core::alloc::Layout;

namespace detail {
template <class T>
T* allocate_one() {
    u8* p = __kelp_alloc(sizeof(T), alignof(T));
    if (p == nullptr) alloc::handle_alloc_error({sizeof(T), alignof(T)});
    return reinterpret_cast<T*>(p);
}
// Frees a fresh block unless released: a constructor that panics must not leak it.
struct FreshBlock {
    u8* p;
    usize size;
    usize align;
    ~FreshBlock() {
        if (p != nullptr) __kelp_dealloc(p, size, align);
    }
};
// A T built from `args` in a new block.
template <class T, class... A>
T* new_one(A&&... args) {
    T* p = allocate_one<T>();
    FreshBlock guard{reinterpret_cast<u8*>(p), sizeof(T), alignof(T)};
    ::new (p) T(::std::forward<A>(args)...);
    guard.p = nullptr;
    return p;
}
}  // namespace detail

// The layout a polymorphic box must remember: freeing through a base pointer needs the size of
// the dynamic type. Empty for every other type.
template <class T, bool = ::std::has_virtual_destructor_v<T>>
struct DynLayout {
    constexpr DynLayout() = default;
    constexpr DynLayout(Layout) {}
    constexpr Layout get() const { return {sizeof(T), alignof(T)}; }
};
template <class T>
struct DynLayout<T, true> {
    Layout l{sizeof(T), alignof(T)};
    constexpr DynLayout() = default;
    constexpr DynLayout(Layout x) : l(x) {}
    constexpr Layout get() const { return l; }
};

template <class T>
class Box {
public:
    // A heap copy (or the moved value) of `value`.
    static Box new_(T value) { return Box(detail::new_one<T>(::std::move(value))); }
    template <class... A>
    static Box make(A&&... args) {
        return Box(detail::new_one<T>(::std::forward<A>(args)...));
    }
    // Adopts a pointer from `into_raw` of a box of the same type.
    static Box from_raw(T* p) { return Box(p); }

    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
    Box(Box&& o) noexcept : p_(::std::exchange(o.p_, nullptr)), layout_(o.layout_) {}
    // A box of a derived type as a box of its (virtually destructible) base.
    template <class U>
        requires(::std::is_convertible_v<U*, T*> && !::std::is_same_v<U, T> && ::std::has_virtual_destructor_v<T>)
    Box(Box<U>&& o) noexcept : layout_(o.layout_.get()) {
        p_ = o.into_raw();
    }
    // `o` may be owned by our own value (`cur = std::move(cur->next)`): take it before dropping.
    Box& operator=(Box&& o) noexcept(::std::is_nothrow_destructible_v<T>) {
        if (this != &o) {
            T* p = ::std::exchange(o.p_, nullptr);
            DynLayout<T> l = o.layout_;
            drop();
            p_ = p;
            layout_ = l;
        }
        return *this;
    }
    ~Box() noexcept(::std::is_nothrow_destructible_v<T>) { drop(); }

    T& operator*() const { return *p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    // Gives up ownership; the caller frees it with `from_raw`.
    T* into_raw() { return ::std::exchange(p_, nullptr); }
    T into_inner() && {
        T out(::std::move(*p_));
        drop();
        return out;
    }

private:
    template <class>
    friend class Box;
    explicit Box(T* p) : p_(p) {}
    void drop() {
        if (T* p = ::std::exchange(p_, nullptr)) {
            Layout l = layout_.get();
            void* base;
            if constexpr (::std::is_polymorphic_v<T>)
                base = dynamic_cast<void*>(p);
            else
                base = p;
            p->~T();
            if (l.size() != 0) __kelp_dealloc(static_cast<u8*>(base), l.size(), l.align());
        }
    }
    T* p_;
    [[no_unique_address]] DynLayout<T> layout_;
};

// A boxed slice: `len` elements in one block.
template <class T>
class Box<T[]> {
public:
    Box() = default;
    static Box from_raw(T* p, usize len) { return Box(p, len); }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
    Box(Box&& o) noexcept : p_(::std::exchange(o.p_, nullptr)), len_(::std::exchange(o.len_, 0)) {}
    Box& operator=(Box&& o) noexcept(::std::is_nothrow_destructible_v<T>) {
        if (this != &o) {
            T* p = ::std::exchange(o.p_, nullptr);
            usize n = ::std::exchange(o.len_, 0);
            drop();
            p_ = p;
            len_ = n;
        }
        return *this;
    }
    ~Box() noexcept(::std::is_nothrow_destructible_v<T>) { drop(); }

    usize len() const { return len_; }
    T* begin() const { return p_; }
    T* end() const { return p_ + len_; }
    T& operator[](usize i) const {
        if (i >= len_) [[unlikely]] core::panicking::panic_bounds_check(i, len_);
        return p_[i];
    }
    ::std::span<T> as_slice() const { return {p_, len_}; }
    T* into_raw(usize& len) {
        len = ::std::exchange(len_, 0);
        return ::std::exchange(p_, nullptr);
    }

private:
    Box(T* p, usize len) : p_(p), len_(len) {}
    void drop() {
        if (T* p = ::std::exchange(p_, nullptr)) {
            usize n = ::std::exchange(len_, 0);
            for (usize i = 0; i < n; ++i) p[i].~T();
            if (n != 0) __kelp_dealloc(reinterpret_cast<u8*>(p), n * sizeof(T), alignof(T));
        }
    }
    T* p_ = nullptr;
    usize len_ = 0;
};

}  // namespace kelp::alloc::boxed

namespace kelp::alloc::boxed {

using core::any::Any;
using core::any::AnyRef;
using core::any::AnyVTable;

// An owned value of any type, asked for its type at run time.
template <>
class Box<Any> {
public:
    template <class T>
    Box(Box<T>&& b) : p_(b.into_raw()), vt_(&core::any::ANY_VTABLE<T>) {}
    template <class T>
    static Box new_(T value) {
        return Box(Box<T>::new_(::std::move(value)));
    }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
    Box(Box&& o) noexcept : p_(::std::exchange(o.p_, nullptr)), vt_(o.vt_) {}
    Box& operator=(Box&& o) noexcept(false) {
        if (this != &o) {
            void* p = ::std::exchange(o.p_, nullptr);
            const AnyVTable* vt = o.vt_;
            drop();
            p_ = p;
            vt_ = vt;
        }
        return *this;
    }
    ~Box() noexcept(false) { drop(); }

    core::any::TypeId type_id() const { return vt_->type_id; }
    template <class T>
    bool is() const {
        return vt_->type_id == core::any::TypeId::of<T>();
    }
    template <class T>
    Option<const T&> downcast_ref() const {
        if (is<T>()) return Option<const T&>(*static_cast<const T*>(p_));
        return {};
    }
    template <class T>
    Option<T&> downcast_mut() {
        if (is<T>()) return Option<T&>(*static_cast<T*>(p_));
        return {};
    }
    // The value as its own type, or this box back when the type differs.
    template <class T>
    Result<Box<T>, Box> downcast() && {
        if (!is<T>()) return Result<Box<T>, Box>::from_err(::std::move(*this));
        return Result<Box<T>, Box>::from_ok(Box<T>::from_raw(static_cast<T*>(::std::exchange(p_, nullptr))));
    }
    AnyRef as_ref() const { return AnyRef(p_, vt_); }
    const AnyVTable* vtable() const { return vt_; }
    void* raw() const { return p_; }
    // Reassembles a box from `raw()` and `vtable()` of one that was forgotten with `into_raw`.
    static Box from_raw(void* p, const AnyVTable* vt) { return Box(p, vt); }
    void* into_raw() { return ::std::exchange(p_, nullptr); }

private:
    Box(void* p, const AnyVTable* vt) : p_(p), vt_(vt) {}
    void drop() {
        if (void* p = ::std::exchange(p_, nullptr)) {
            vt_->drop_in_place(p);
            if (vt_->size != 0) __kelp_dealloc(static_cast<u8*>(p), vt_->size, vt_->align);
        }
    }
    void* p_;
    const AnyVTable* vt_;
};

}  // namespace kelp::alloc::boxed

namespace kelp {
using alloc::boxed::Box;
using core::any::Any;
using core::any::AnyRef;
template <class T>
struct is_trivially_relocatable<Box<T>> : ::std::true_type {};
}  // namespace kelp
