// `BoxFn<R(A...)>`: an owned, type-erased function object, called once or many times.
#pragma once

#include <type_traits>
#include <utility>

#include "alloc/src/boxed/boxed.h"
#include "core/src/mem/mem.h"
#include "core/src/meta/meta.h"

namespace kelp::alloc::boxed {

namespace detail {
[[noreturn]] KELP_API void empty_box_fn(Location loc = Location::caller());
}  // namespace detail

template <class Sig>
class BoxFn;

template <class R, class... A>
class BoxFn<R(A...)> {
    struct VTable {
        R (*call)(void*, A&&...);
        void (*drop)(void*);
        usize size;
        usize align;
    };
    template <class F>
    static constexpr VTable VTABLE = {
        [](void* f, A&&... a) -> R { return (*static_cast<F*>(f))(::std::forward<A>(a)...); },
        [](void* f) { static_cast<F*>(f)->~F(); }, sizeof(F), alignof(F)};

public:
    BoxFn() = default;
    template <class F>
        requires(!::std::is_same_v<::std::decay_t<F>, BoxFn> && ::kelp::core::meta::invocable_r<::std::decay_t<F>&, R, A...>)
    BoxFn(F&& f) {
        using D = ::std::decay_t<F>;
        obj_ = detail::new_one<D>(::std::forward<F>(f));
        vt_ = &VTABLE<D>;
    }
    BoxFn(const BoxFn&) = delete;
    BoxFn& operator=(const BoxFn&) = delete;
    BoxFn(BoxFn&& o) noexcept : obj_(::kelp::core::mem::replace(o.obj_, nullptr)), vt_(::kelp::core::mem::replace(o.vt_, nullptr)) {}
    // The old function object is dropped last, after the new one is installed.
    BoxFn& operator=(BoxFn&& o) noexcept(false) {
        if (this != &o) {
            void* old = ::kelp::core::mem::replace(obj_, ::kelp::core::mem::replace(o.obj_, nullptr));
            const VTable* old_vt = ::kelp::core::mem::replace(vt_, ::kelp::core::mem::replace(o.vt_, nullptr));
            drop(old, old_vt);
        }
        return *this;
    }
    ~BoxFn() noexcept(false) { drop(::kelp::core::mem::replace(obj_, nullptr), vt_); }

    explicit operator bool() const { return obj_ != nullptr; }
    // Calls the function object; it stays owned and may be called again.
    // Panics with "called an empty BoxFn" when there is no function object (default-constructed
    // or moved from).
    R operator()(A... a) const {
        if (vt_ == nullptr) [[unlikely]] detail::empty_box_fn();
        return vt_->call(obj_, ::std::forward<A>(a)...);
    }
    // Calls the function object once and releases it, even when the call panics.
    R call_once(A... a) && {
        BoxFn self(::std::move(*this));
        if (self.vt_ == nullptr) [[unlikely]] detail::empty_box_fn();
        return self.vt_->call(self.obj_, ::std::forward<A>(a)...);
    }

private:
    // The block is freed even when the function object's destructor panics.
    static void drop(void* p, const VTable* vt) {
        if (p == nullptr) return;
        detail::FreshBlock guard{static_cast<u8*>(p), vt->size, vt->align};
        vt->drop(p);
    }
    void* obj_ = nullptr;
    const VTable* vt_ = nullptr;
};

}  // namespace kelp::alloc::boxed

namespace kelp {
using alloc::boxed::BoxFn;
template <class S>
struct is_trivially_relocatable<BoxFn<S>> : ::std::true_type {};
}  // namespace kelp
