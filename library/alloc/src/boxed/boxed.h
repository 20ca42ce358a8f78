// Owned heap values: `Box<T>`, boxed slices `Box<T[]>`, the type-erased `Box<Any>`, and
// `Box<Dyn<B>>`, a value of any type derived from B owned through B. All allocate through the
// global entry points and follow the panic-safety rule of core/src/ptr/ptr.h.
//
// `Box<T>` is one pointer and asks nothing of T outside function bodies, so a T may hold
// `Option<Box<T>>` (a linked list) or a `Vec<T>`. Destructors and move assignments may panic
// (when the value's destructor does), unconditionally. A moved-from box owns nothing: it may be
// destroyed or assigned to; reaching its value panics with "use of a moved-from Box".
#pragma once

#include <type_traits>
#include <utility>

#include "alloc/src/alloc/alloc.h"
#include "core/src/any/any.h"
#include "core/src/mem/mem.h"
#include "core/src/meta/meta.h"
#include "core/src/option/option.h"
#include "core/src/ptr/ptr.h"
#include "core/src/result/result.h"

namespace kelp::alloc::boxed {

using core::alloc::Layout;

namespace detail {
// The block under a value, whatever its qualifiers.
template <class T>
u8* block_of(T* p) {
    return static_cast<u8*>(const_cast<void*>(static_cast<const volatile void*>(p)));
}
template <class T>
T* allocate_one() {
    u8* p = __kelp_alloc(sizeof(T), alignof(T));
    if (p == nullptr) alloc::handle_alloc_error({sizeof(T), alignof(T)});
    return reinterpret_cast<T*>(p);
}
// Frees a block when it goes out of scope unless released (p set to null): after a constructor
// or a destructor that panics, the block is still freed.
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
    FreshBlock guard{block_of(p), sizeof(T), alignof(T)};
    ::new (static_cast<void*>(block_of(p))) T(::std::forward<A>(args)...);
    guard.p = nullptr;
    return p;
}
// Destroys the value at p and frees its block, which is freed even if the destructor panics.
template <class T>
void delete_one(T* p) {
    FreshBlock guard{block_of(p), sizeof(T), alignof(T)};
    p->T::~T();
}
// The same for a value known by its vtable: `whole` is the address of the complete object.
inline void delete_erased(void* whole, const core::any::AnyVTable* vt) {
    FreshBlock guard{static_cast<u8*>(whole), vt->size, vt->align};
    vt->drop_in_place(whole);
}
[[noreturn]] KELP_API void moved_from_box(Location loc = Location::caller());
// Makes the null box, which `Option<Box<...>>` uses as `None`.
struct NullBox {};
}  // namespace detail

template <class T>
class Box {
public:
    // A heap copy (or the moved value) of `value`.
    static Box new_(T value) {
        core::ptr::assert_moves_without_panic<T>();
        return Box(detail::new_one<T>(::std::move(value)));
    }
    template <class... A>
    static Box make(A&&... args) {
        return Box(detail::new_one<T>(::std::forward<A>(args)...));
    }
    // Adopts a pointer from `into_raw` of a box of the same type.
    static Box from_raw(T* p) { return Box(p); }

    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
    Box(Box&& o) noexcept : p_(::kelp::core::mem::replace(o.p_, nullptr)) {}
    // The old value is dropped after the new one is installed: `o` may be owned by it
    // (`cur = std::move(cur->next)`).
    Box& operator=(Box&& o) noexcept(false) {
        if (this != &o) {
            T* old = ::kelp::core::mem::replace(p_, ::kelp::core::mem::replace(o.p_, nullptr));
            if (old != nullptr) detail::delete_one(old);
        }
        return *this;
    }
    ~Box() noexcept(false) {
        if (T* p = ::kelp::core::mem::replace(p_, nullptr)) detail::delete_one(p);
    }

    T& operator*() const {
        if (p_ == nullptr) [[unlikely]] detail::moved_from_box();
        return *p_;
    }
    T* operator->() const {
        if (p_ == nullptr) [[unlikely]] detail::moved_from_box();
        return p_;
    }
    // The address of the value; null for a moved-from box.
    T* get() const { return p_; }
    // Gives up ownership; the caller frees it with `from_raw`.
    T* into_raw() { return ::kelp::core::mem::replace(p_, nullptr); }
    T into_inner() && {
        core::ptr::assert_moves_without_panic<T>();
        T* p = ::kelp::core::mem::replace(p_, nullptr);
        if (p == nullptr) [[unlikely]] detail::moved_from_box();
        detail::FreshBlock guard{detail::block_of(p), sizeof(T), alignof(T)};
        T out(::std::move(*p));
        p->T::~T();
        return out;
    }

private:
    template <class, bool>
    friend struct core::option::detail::OptionStorage;
    explicit Box(T* p) : p_(p) {}
    constexpr explicit Box(detail::NullBox) noexcept : p_(nullptr) {}
    T* p_;
};

// A boxed slice: `len` elements in one block.
template <class T>
class Box<T[]> {
public:
    Box() = default;
    static Box from_raw(T* p, usize len) { return Box(p, len); }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
    Box(Box&& o) noexcept : p_(::kelp::core::mem::replace(o.p_, nullptr)), len_(::kelp::core::mem::replace(o.len_, 0)) {}
    Box& operator=(Box&& o) noexcept(false) {
        if (this != &o) {
            T* old = ::kelp::core::mem::replace(p_, ::kelp::core::mem::replace(o.p_, nullptr));
            usize old_len = ::kelp::core::mem::replace(len_, ::kelp::core::mem::replace(o.len_, 0));
            drop(old, old_len);
        }
        return *this;
    }
    ~Box() noexcept(false) { drop(::kelp::core::mem::replace(p_, nullptr), ::kelp::core::mem::replace(len_, 0)); }

    usize len() const { return len_; }
    T* begin() const { return p_; }
    T* end() const { return p_ + len_; }
    // Panics with "index out of bounds: the len is {} but the index is {}", naming the caller.
    T& operator[](Located<usize> i) const {
        if (i.value >= len_) [[unlikely]] core::panicking::panic_bounds_check(i.value, len_, i.loc);
        return p_[i.value];
    }
    ::std::span<T> as_slice() const { return {p_, len_}; }
    T* into_raw(usize& len) {
        len = ::kelp::core::mem::replace(len_, 0);
        return ::kelp::core::mem::replace(p_, nullptr);
    }

private:
    template <class, bool>
    friend struct core::option::detail::OptionStorage;
    Box(T* p, usize len) : p_(p), len_(len) {}
    constexpr explicit Box(detail::NullBox) noexcept {}
    static void drop(T* p, usize n) {
        if (p == nullptr || n == 0) return;
        detail::FreshBlock guard{reinterpret_cast<u8*>(p), n * sizeof(T), alignof(T)};
        core::ptr::drop_in_place(p, n);
    }
    T* p_ = nullptr;
    usize len_ = 0;
};

}  // namespace kelp::alloc::boxed

namespace kelp::alloc::boxed {

using core::any::Any;
using core::any::AnyRef;
using core::any::AnyVTable;
using core::any::TypeId;

// An owned value of any type, asked for its type at run time. A moved-from `Box<Any>` owns nothing
// and is of no type: `is` is false and the downcasts find nothing.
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
    Box(Box&& o) noexcept : p_(::kelp::core::mem::replace(o.p_, nullptr)), vt_(::kelp::core::mem::replace(o.vt_, nullptr)) {}
    Box& operator=(Box&& o) noexcept(false) {
        if (this != &o) {
            void* old = ::kelp::core::mem::replace(p_, ::kelp::core::mem::replace(o.p_, nullptr));
            const AnyVTable* old_vt = ::kelp::core::mem::replace(vt_, ::kelp::core::mem::replace(o.vt_, nullptr));
            if (old != nullptr) detail::delete_erased(old, old_vt);
        }
        return *this;
    }
    ~Box() noexcept(false) {
        if (void* p = ::kelp::core::mem::replace(p_, nullptr)) detail::delete_erased(p, vt_);
    }

    // The value's type; panics with "use of a moved-from Box" when there is none.
    TypeId type_id() const {
        if (vt_ == nullptr) [[unlikely]] detail::moved_from_box();
        return vt_->type_id;
    }
    template <class T>
    bool is() const {
        return vt_ != nullptr && vt_->type_id == TypeId::of<T>();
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
        vt_ = nullptr;
        return Result<Box<T>, Box>::from_ok(Box<T>::from_raw(static_cast<T*>(::kelp::core::mem::replace(p_, nullptr))));
    }
    // A view of the value; panics with "use of a moved-from Box" when there is none.
    AnyRef as_ref() const {
        if (vt_ == nullptr) [[unlikely]] detail::moved_from_box();
        return AnyRef(p_, vt_);
    }
    // Null for a moved-from box.
    const AnyVTable* vtable() const { return vt_; }
    void* raw() const { return p_; }
    // Reassembles a box from `raw()` and `vtable()` of one that was forgotten with `into_raw`.
    static Box from_raw(void* p, const AnyVTable* vt) { return Box(p, vt); }
    void* into_raw() {
        vt_ = nullptr;
        return ::kelp::core::mem::replace(p_, nullptr);
    }

private:
    template <class, bool>
    friend struct core::option::detail::OptionStorage;
    Box(void* p, const AnyVTable* vt) : p_(p), vt_(vt) {}
    constexpr explicit Box(detail::NullBox) noexcept : p_(nullptr), vt_(nullptr) {}
    void* p_;
    const AnyVTable* vt_;
};

// The tag of `Box<Dyn<B>>`.
template <class B>
struct Dyn;

namespace detail {
// What an owner through base B needs of the complete type: its identity, layout and destructor
// (given the complete object's address), and the complete object's address given the base's.
template <class B>
struct DynVTable {
    AnyVTable any;
    void* (*complete)(B* base);
};
template <class D, class B>
inline constexpr DynVTable<B> DYN_VTABLE = {core::any::ANY_VTABLE<D>,
                                            [](B* base) -> void* { return static_cast<D*>(base); }};
}  // namespace detail

// A value of a type derived from B (or B itself), owned through B: two words, the base pointer
// and a table captured when the box was made, so B needs no virtual destructor. Converting a
// `Box<D>` is the explicit step that chooses this form. Moved-from: as `Box<T>`.
template <class B>
class Box<Dyn<B>> {
public:
    template <class D>
        requires ::kelp::core::meta::convertible<D*, B*>
    Box(Box<D>&& b) : p_(b.into_raw()), vt_(&detail::DYN_VTABLE<D, B>) {}
    template <class D>
        requires ::kelp::core::meta::convertible<D*, B*>
    static Box new_(D value) {
        return Box(Box<D>::new_(::std::move(value)));
    }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
    Box(Box&& o) noexcept : p_(::kelp::core::mem::replace(o.p_, nullptr)), vt_(::kelp::core::mem::replace(o.vt_, nullptr)) {}
    Box& operator=(Box&& o) noexcept(false) {
        if (this != &o) {
            B* old = ::kelp::core::mem::replace(p_, ::kelp::core::mem::replace(o.p_, nullptr));
            const detail::DynVTable<B>* old_vt = ::kelp::core::mem::replace(vt_, ::kelp::core::mem::replace(o.vt_, nullptr));
            if (old != nullptr) detail::delete_erased(old_vt->complete(old), &old_vt->any);
        }
        return *this;
    }
    ~Box() noexcept(false) {
        if (B* p = ::kelp::core::mem::replace(p_, nullptr)) detail::delete_erased(vt_->complete(p), &vt_->any);
    }

    B& operator*() const {
        if (p_ == nullptr) [[unlikely]] detail::moved_from_box();
        return *p_;
    }
    B* operator->() const {
        if (p_ == nullptr) [[unlikely]] detail::moved_from_box();
        return p_;
    }
    // Null for a moved-from box.
    B* get() const { return p_; }
    // The complete object's type; panics with "use of a moved-from Box" when there is none.
    TypeId type_id() const {
        if (vt_ == nullptr) [[unlikely]] detail::moved_from_box();
        return vt_->any.type_id;
    }
    template <class D>
    bool is() const {
        return vt_ != nullptr && vt_->any.type_id == TypeId::of<D>();
    }
    // The value as its complete type D, or this box back when that is not D.
    template <class D>
    Result<Box<D>, Box> downcast() && {
        if (!is<D>()) return Result<Box<D>, Box>::from_err(::std::move(*this));
        void* whole = vt_->complete(::kelp::core::mem::replace(p_, nullptr));
        vt_ = nullptr;
        return Result<Box<D>, Box>::from_ok(Box<D>::from_raw(static_cast<D*>(whole)));
    }

private:
    template <class, bool>
    friend struct core::option::detail::OptionStorage;
    constexpr explicit Box(detail::NullBox) noexcept : p_(nullptr), vt_(nullptr) {}
    B* p_;
    const detail::DynVTable<B>* vt_;
};

}  // namespace kelp::alloc::boxed

namespace kelp::core::option::detail {
// `None` is the null box: `Option<Box<T>>` is the size of the box.
template <class T>
struct OptionStorage<::kelp::alloc::boxed::Box<T>, false> {
    using B = ::kelp::alloc::boxed::Box<T>;
    B value_;

    OptionStorage() noexcept : value_(::kelp::alloc::boxed::detail::NullBox{}) {}
    template <class... A>
    explicit OptionStorage(InPlace, A&&... a) : value_(::std::forward<A>(a)...) {}

    bool has() const { return value_.p_ != nullptr; }
    B& ref() { return value_; }
    const B& ref() const { return value_; }
    template <class... A>
    void construct(A&&... a) {
        value_ = B(::std::forward<A>(a)...);
    }
    // The box is null before the value's destructor runs.
    void destroy() { B gone(::std::move(value_)); }
};
}  // namespace kelp::core::option::detail

namespace kelp {
using alloc::boxed::Box;
using alloc::boxed::Dyn;
using core::any::Any;
using core::any::AnyRef;
template <class T>
struct is_trivially_relocatable<Box<T>> : ::std::true_type {};
}  // namespace kelp
