// `Arc<T>` and `Weak<T>`: shared ownership with atomic strong and weak counts.
#pragma once

#include <new>
#include <utility>

#include "alloc/src/boxed/boxed.h"
#include "core/src/mem/mem.h"
#include "core/src/sync/atomic.h"

namespace kelp::alloc::sync {

namespace detail {
template <class T>
struct ArcInner {
    core::sync::atomic::Atomic<usize> strong;
    // Weak references plus one held collectively by the strong references.
    core::sync::atomic::Atomic<usize> weak;
    T data;
};
// Ends the process with "fatal runtime error: Arc counter overflow" (a leak loop): continuing
// would free live memory.
[[noreturn]] KELP_API void count_overflow();
[[noreturn]] KELP_API void moved_from_arc(Location loc = Location::caller());
inline constexpr usize MAX_REFCOUNT = static_cast<usize>(-1) >> 1;
// The weak count while `get_mut` checks for uniqueness: `downgrade` waits it out.
inline constexpr usize WEAK_LOCKED = static_cast<usize>(-1);
}  // namespace detail

template <class T>
class Weak;

template <class T>
class Arc {
    using Inner = detail::ArcInner<T>;

public:
    static Arc new_(T value) {
        core::ptr::assert_moves_without_panic<T>();
        Inner* p = boxed::detail::allocate_one<Inner>();
        boxed::detail::FreshBlock guard{reinterpret_cast<u8*>(p), sizeof(Inner), alignof(Inner)};
        ::new (p) Inner{{1}, {1}, ::std::move(value)};
        guard.p = nullptr;
        return Arc(p);
    }
    template <class... A>
    static Arc make(A&&... args) {
        Inner* p = boxed::detail::allocate_one<Inner>();
        boxed::detail::FreshBlock guard{reinterpret_cast<u8*>(p), sizeof(Inner), alignof(Inner)};
        ::new (&p->strong) core::sync::atomic::Atomic<usize>(1);
        ::new (&p->weak) core::sync::atomic::Atomic<usize>(1);
        ::new (&p->data) T(::std::forward<A>(args)...);
        guard.p = nullptr;
        return Arc(p);
    }
    Arc(const Arc&) = delete;
    Arc& operator=(const Arc&) = delete;
    Arc(Arc&& o) noexcept : p_(::kelp::core::mem::replace(o.p_, nullptr)) {}
    // The old reference is released last, after the new one is installed: `o` may be owned by
    // the old value.
    Arc& operator=(Arc&& o) noexcept(false) {
        if (this != &o) release(::kelp::core::mem::replace(p_, ::kelp::core::mem::replace(o.p_, nullptr)));
        return *this;
    }
    ~Arc() noexcept(false) { release(::kelp::core::mem::replace(p_, nullptr)); }

    // Another strong reference to the same value.
    Arc clone() const {
        if (inner()->strong.fetch_add(1, core::sync::atomic::Ordering::Relaxed) > detail::MAX_REFCOUNT) detail::count_overflow();
        return Arc(p_);
    }
    Weak<T> downgrade() const;

    // A moved-from Arc owns nothing: these panic with "use of a moved-from Arc" on it.
    const T& operator*() const { return inner()->data; }
    const T* operator->() const { return &inner()->data; }
    const T* get() const { return &inner()->data; }
    static usize strong_count(const Arc& a) { return a.inner()->strong.load(core::sync::atomic::Ordering::Acquire); }
    static usize weak_count(const Arc& a) {
        usize n = a.inner()->weak.load(core::sync::atomic::Ordering::Acquire);
        // Locked only while there are no weak references.
        return n == detail::WEAK_LOCKED ? 0 : n - 1;
    }
    static bool ptr_eq(const Arc& a, const Arc& b) { return a.p_ == b.p_; }
    // Mutable access when this is the only reference (strong and weak); otherwise None.
    Option<T&> get_mut() {
        (void)inner();
        // Two plain loads could see no weak reference and then one strong reference after another
        // thread's Arc was downgraded and dropped in between. So the weak count is locked (held at
        // WEAK_LOCKED, which `downgrade` waits out) while the strong count is read.
        usize one = 1;
        if (!p_->weak.compare_exchange_strong(one, detail::WEAK_LOCKED, core::sync::atomic::Ordering::Acquire,
                                              core::sync::atomic::Ordering::Relaxed))
            return {};
        bool unique = p_->strong.load(core::sync::atomic::Ordering::Acquire) == 1;
        p_->weak.store(1, core::sync::atomic::Ordering::Release);
        if (unique) return Option<T&>(p_->data);
        return {};
    }

private:
    friend class Weak<T>;
    explicit Arc(Inner* p) : p_(p) {}
    Inner* inner() const {
        if (p_ == nullptr) [[unlikely]] detail::moved_from_arc();
        return p_;
    }
    static void release(Inner* p) {
        if (p == nullptr) return;
        if (p->strong.fetch_sub(1, core::sync::atomic::Ordering::Release) != 1) return;
        // An acquire load of the count rather than a fence: the same ordering (it reads the end of
        // the release sequence of every earlier drop), and one ThreadSanitizer understands.
        (void)p->strong.load(core::sync::atomic::Ordering::Acquire);
        // The weak count held by the strong references is dropped even if the destructor panics.
        struct Guard {
            Inner* p;
            ~Guard() { Weak<T>::release_inner(p); }
        } guard{p};
        p->data.T::~T();
    }
    Inner* p_;
};

template <class T>
class Weak {
    using Inner = detail::ArcInner<T>;

public:
    Weak(const Weak&) = delete;
    Weak& operator=(const Weak&) = delete;
    Weak(Weak&& o) noexcept : p_(::kelp::core::mem::replace(o.p_, nullptr)) {}
    Weak& operator=(Weak&& o) noexcept {
        if (this != &o) {
            release_inner(::kelp::core::mem::replace(p_, nullptr));
            p_ = ::kelp::core::mem::replace(o.p_, nullptr);
        }
        return *this;
    }
    ~Weak() { release_inner(::kelp::core::mem::replace(p_, nullptr)); }

    Weak clone() const {
        if (p_ == nullptr) [[unlikely]] detail::moved_from_arc();
        if (p_->weak.fetch_add(1, core::sync::atomic::Ordering::Relaxed) > detail::MAX_REFCOUNT) detail::count_overflow();
        return Weak(p_);
    }
    // A strong reference while the value is alive; None once the last `Arc` is gone.
    Option<Arc<T>> upgrade() const {
        if (p_ == nullptr) [[unlikely]] detail::moved_from_arc();
        usize n = p_->strong.load(core::sync::atomic::Ordering::Relaxed);
        while (n != 0) {
            if (n > detail::MAX_REFCOUNT) detail::count_overflow();
            if (p_->strong.compare_exchange_weak(n, n + 1, core::sync::atomic::Ordering::Acquire, core::sync::atomic::Ordering::Relaxed))
                return Option<Arc<T>>(Arc<T>(p_));
        }
        return {};
    }
    usize strong_count() const {
        if (p_ == nullptr) [[unlikely]] detail::moved_from_arc();
        return p_->strong.load(core::sync::atomic::Ordering::Acquire);
    }

private:
    friend class Arc<T>;
    explicit Weak(Inner* p) : p_(p) {}
    static void release_inner(Inner* p) {
        if (p == nullptr) return;
        if (p->weak.fetch_sub(1, core::sync::atomic::Ordering::Release) == 1) {
            (void)p->weak.load(core::sync::atomic::Ordering::Acquire);
            __kelp_dealloc(reinterpret_cast<u8*>(p), sizeof(Inner), alignof(Inner));
        }
    }
    Inner* p_;
};

template <class T>
Weak<T> Arc<T>::downgrade() const {
    usize n = inner()->weak.load(core::sync::atomic::Ordering::Relaxed);
    while (true) {
        if (n == detail::WEAK_LOCKED) {
            n = p_->weak.load(core::sync::atomic::Ordering::Relaxed);
            continue;
        }
        if (n > detail::MAX_REFCOUNT) detail::count_overflow();
        // Acquire pairs with the release that unlocks the count in `get_mut`.
        if (p_->weak.compare_exchange_weak(n, n + 1, core::sync::atomic::Ordering::Acquire, core::sync::atomic::Ordering::Relaxed))
            return Weak<T>(p_);
    }
}

}  // namespace kelp::alloc::sync

namespace kelp {
using alloc::sync::Arc;
using alloc::sync::Weak;
template <class T>
struct is_trivially_relocatable<Arc<T>> : ::std::true_type {};
template <class T>
struct is_trivially_relocatable<Weak<T>> : ::std::true_type {};
}  // namespace kelp
