// One-time cells shared between threads: `SyncOnceCell<T>` (written once, by whichever thread gets
// there first, then read without locking), `StaticOnceCell<T>` (the same for static storage:
// constinit, trivially destructible, its value never dropped) and `SyncLazy<T, F>` (a value
// computed by F on first use).
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/src/fmt/fmt.h"
#include "core/src/meta/meta.h"
#include "std/src/sync/once.h"

namespace kelp::std::lazy {

using sync::Once;
using sync::OnceState;

namespace detail {

// The operations both cells share. Waiting, poisoning and publication are the Once's: a value is
// readable exactly when the Once is complete. An initialiser that panics leaves the cell empty
// and the next caller runs its own.
template <class T>
class OnceCellBase {
public:
    constexpr OnceCellBase() = default;
    OnceCellBase(const OnceCellBase&) = delete;
    OnceCellBase& operator=(const OnceCellBase&) = delete;

    // The value once initialisation has completed; none before, also while another thread is
    // running the initialiser.
    Option<const T&> get() const {
        if (KELP_LIKELY(is_initialized())) return Option<const T&>(*ptr());
        return None;
    }
    Option<T&> get_mut() {
        if (is_initialized()) return Option<T&>(*ptr());
        return None;
    }
    bool is_initialized() const { return once_.is_completed(); }

    // The value, computed by f() first if the cell is empty. Concurrent callers wait for the one
    // that runs f; if f panics, the cell stays empty and the panic continues.
    template <class F>
    const T& get_or_init(F&& f) const {
        if (KELP_LIKELY(is_initialized())) return *ptr();
        initialize([&]() -> T { return static_cast<F&&>(f)(); });
        return *ptr();
    }
    // As `get_or_init` with a fallible f (returning a Result of T): its error is returned and the
    // cell stays empty.
    template <class F>
    auto get_or_try_init(F&& f) const -> Result<const T&, typename ::kelp::core::meta::call_result<F&&>::error_type> {
        using E = typename ::kelp::core::meta::call_result<F&&>::error_type;
        if (KELP_LIKELY(is_initialized())) return Result<const T&, E>::from_ok(*ptr());
        Option<E> error;
        once_.call_once_force([&](const OnceState& state) {
            auto r = static_cast<F&&>(f)();
            if (r.is_ok()) {
                ::new (static_cast<void*>(value_)) T(::std::move(r).unwrap_unchecked());
            } else {
                error = ::std::move(r).unwrap_err_unchecked();
                state.poison();  // not complete: the next caller tries again
            }
        });
        if (error.is_some()) return Result<const T&, E>::from_err(::std::move(*error));
        return Result<const T&, E>::from_ok(*ptr());
    }
    // As `get_or_init`, then calls g on the value in its final place, under the same Once (for
    // values that must be initialised where they will stay, like a platform mutex). If g panics
    // the value is dropped and the cell stays empty.
    template <class F, class G>
    const T& get_or_init_pin(F&& f, G&& g) const {
        if (KELP_LIKELY(is_initialized())) return *ptr();
        once_.call_once_force([&](const OnceState&) {
            T* p = ::new (static_cast<void*>(value_)) T(static_cast<F&&>(f)());
            struct DropUnlessDone {
                T* p;
                ~DropUnlessDone() noexcept(false) {
                    if (p != nullptr) p->~T();
                }
            } guard{p};
            static_cast<G&&>(g)(*p);
            guard.p = nullptr;
        });
        return *ptr();
    }
    // Stores value unless the cell is already initialised; then (or when another thread wins the
    // race) value comes back as the error.
    Result<Unit, T> set(T value) const {
        Option<T> v(::std::move(value));
        if (!is_initialized()) get_or_init([&]() -> T { return v.take().unwrap_unchecked(); });
        if (v.is_some()) return Result<Unit, T>::from_err(::std::move(*v));
        return Ok();
    }
    // The value without the check; only after initialisation has been seen to complete.
    const T& get_unchecked() const { return *ptr(); }
    T& get_unchecked_mut() { return *ptr(); }

protected:
    template <class F>
    void initialize(F&& f) const {
        once_.call_once_force([&](const OnceState&) { ::new (static_cast<void*>(value_)) T(static_cast<F&&>(f)()); });
    }
    T* ptr() const { return ::std::launder(reinterpret_cast<T*>(value_)); }
    // Drops the value, if any, and leaves the cell empty. Requires exclusive access.
    void reset() {
        if (!is_initialized()) return;
        ::new (&once_) Once();
        ptr()->~T();
    }

    // Written through shared references, by the one thread that runs the initialiser.
    mutable Once once_;
    alignas(T) mutable unsigned char value_[sizeof(T)]{};
};

// Shown for an empty cell.
struct UninitPlaceholder {};

}  // namespace detail

template <class T>
class SyncOnceCell : public detail::OnceCellBase<T> {
    using Base = detail::OnceCellBase<T>;

public:
    constexpr SyncOnceCell() = default;
    // A cell holding value.
    explicit SyncOnceCell(T value) {
        this->initialize([&]() -> T { return ::std::move(value); });
    }
    SyncOnceCell(const SyncOnceCell& o) requires ::kelp::core::meta::copy_constructible<T> {
        if (auto v = o.get()) this->initialize([&]() -> T { return *v; });
    }
    // Requires exclusive access to o, which is left empty.
    SyncOnceCell(SyncOnceCell&& o) {
        if (auto v = o.get_mut()) {
            this->initialize([&]() -> T { return ::std::move(*v); });
            o.reset();
        }
    }
    ~SyncOnceCell() noexcept(false) { this->reset(); }

    // The value, leaving the cell empty.
    Option<T> take() {
        if (!this->is_initialized()) return None;
        Option<T> out(::std::move(*this->ptr()));
        this->reset();
        return out;
    }
    Option<T> into_inner() && { return take(); }
};

// For static storage: `constinit StaticOnceCell<T> CELL;`. The value is never dropped, so the
// static needs no destructor at exit and stays usable by threads still running then.
template <class T>
class StaticOnceCell : public detail::OnceCellBase<T> {
public:
    constexpr StaticOnceCell() = default;
};

namespace detail {
[[noreturn]] KELP_API void lazy_poisoned();
}

// A value computed by `init` on first use (`force`, `*`, `->`), once, whichever thread gets there
// first. If `init` panics, later uses panic with "Lazy instance has previously been poisoned".
template <class T, class F = T (*)()>
class SyncLazy {
public:
    constexpr explicit SyncLazy(F init) : init_(::std::move(init)) {}
    SyncLazy(const SyncLazy&) = delete;
    SyncLazy& operator=(const SyncLazy&) = delete;

    const T& force() const {
        return cell_.get_or_init([this]() -> T {
            Option<F> f = init_.take();
            if (f.is_none()) detail::lazy_poisoned();
            return (*f)();
        });
    }
    const T& operator*() const { return force(); }
    const T* operator->() const { return &force(); }

private:
    SyncOnceCell<T> cell_;
    // Taken by the one thread that runs it, while the others wait on the cell's Once.
    mutable Option<F> init_;
};

template <class F>
SyncLazy(F) -> SyncLazy<::kelp::core::meta::call_result<F&>, F>;

}  // namespace kelp::std::lazy

namespace kelp::core::fmt {
template <>
struct Debug<std::lazy::detail::UninitPlaceholder> {
    static Result fmt(std::lazy::detail::UninitPlaceholder, Formatter& f) { return f.write_str("<uninit>"); }
};
// "SyncOnceCell(value)", or "SyncOnceCell(<uninit>)" while empty.
template <class T>
struct Debug<std::lazy::SyncOnceCell<T>> {
    static Result fmt(const std::lazy::SyncOnceCell<T>& c, Formatter& f) {
        DebugTuple d(f, "SyncOnceCell");
        if (auto v = c.get())
            d.field(*v);
        else
            d.field(std::lazy::detail::UninitPlaceholder{});
        return d.finish();
    }
};
}  // namespace kelp::core::fmt
