// Per-thread variables with lazy initialisation and destructors: `LocalKey<T>` over the fast keys
// of the native thread-local storage, declared with KELP_THREAD_LOCAL.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/src/fmt/fmt.h"
#include "core/src/meta/meta.h"
#include "core/src/result/result.h"
#include "std/src/sys/unix/thread_local_dtor.h"

namespace kelp::std::thread::local {

// A variable was accessed during or after its destruction on this thread. Display "already
// destroyed"; debug form "AccessError".
struct AccessError {
    friend constexpr bool operator==(AccessError, AccessError) = default;
};

namespace detail {
[[noreturn]] KELP_API void access_failed(Location loc = Location::caller());
// Drops the value at `obj` with `drop`; a panic there ends the process, as nothing can catch it
// while the thread exits.
KELP_API void drop_at_exit(void (*drop)(void*), void* obj);
template <class R>
using WithValue = ::std::conditional_t<::std::is_void_v<R>, Unit, R>;
}  // namespace detail

// The handle of one thread-local variable: each thread has its own value, made by the variable's
// initialiser on the thread's first access and dropped when the thread exits.
//
// Destruction order (glibc): a thread's variables are dropped in the reverse order of their first
// access, interleaved with C++ `thread_local` destructors (both go through
// `__cxa_thread_atexit_impl`), and before POSIX key destructors. The main thread's run inside
// `exit`. A variable touched for the first time by another variable's destructor is created and
// dropped in turn; one accessed during or after its own destruction gives `AccessError`.
template <class T>
class LocalKey {
public:
    // Returns the calling thread's value, initialising it first; null once it is being or has
    // been destroyed.
    using Getit = const T* (*)();
    constexpr explicit LocalKey(Getit getit) : getit_(getit) {}

    // f(value), or AccessError during or after the value's destruction.
    template <class F>
    auto try_with(F&& f) const -> ::kelp::Result<detail::WithValue<::kelp::core::meta::call_result<F, const T&>>, AccessError> {
        using R = ::kelp::core::meta::call_result<F, const T&>;
        using Out = ::kelp::Result<detail::WithValue<R>, AccessError>;
        const T* v = getit_();
        if (KELP_UNLIKELY(v == nullptr)) return Out::from_err(AccessError{});
        if constexpr (::std::is_void_v<R>) {
            static_cast<F&&>(f)(*v);
            return Out::from_ok(Unit{});
        } else {
            return Out::from_ok(static_cast<F&&>(f)(*v));
        }
    }
    // f(value). Panics with "cannot access a Thread Local Storage value during or after
    // destruction: AccessError" when `try_with` would fail. (No caller location: passing one
    // costs every access a few stores.)
    template <class F>
    decltype(auto) with(F&& f) const {
        const T* v = getit_();
        if (KELP_UNLIKELY(v == nullptr)) detail::access_failed();
        return static_cast<F&&>(f)(*v);
    }

private:
    Getit getit_;
};

namespace fast {

enum class DtorState : u8 { Unregistered = 0, Registered = 1, RunningOrHasRun = 2 };

// The per-thread storage of one variable, placed in the native thread-local block: trivially
// destructible (its value's destructor is registered on first use instead) and constinit.
template <class T>
class Key {
public:
    constexpr Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    // The value, made by init() on first use; null once it is being or has been destroyed.
    template <class Init>
    const T* get(Init&& init) {
        if (KELP_LIKELY(present_)) return ptr();
        return try_initialize(init);
    }

private:
    static constexpr bool NEEDS_DROP = !::std::is_trivially_destructible_v<T>;

    template <class Init>
    KELP_NOINLINE const T* try_initialize(Init& init) {
        if constexpr (NEEDS_DROP) {
            if (dtor_state_ == DtorState::RunningOrHasRun) return nullptr;
            if (dtor_state_ == DtorState::Unregistered) {
                sys::unix::thread_local_dtor::register_dtor(this, &destroy_value);
                dtor_state_ = DtorState::Registered;
            }
        }
        initialize(init);
        return ptr();
    }
    // The new value is computed first; should init() itself have initialised the variable, the
    // new value replaces that one, which is dropped last (its destructor sees the new value).
    template <class Init>
    void initialize(Init& init) {
        if constexpr (::std::is_move_constructible_v<T>) {
            T value = init();
            if (present_) {
                T old(::std::move(*ptr()));
                ptr()->~T();
                ::new (static_cast<void*>(storage_)) T(::std::move(value));
            } else {
                ::new (static_cast<void*>(storage_)) T(::std::move(value));
                present_ = true;
            }
        } else {
            // Built in place; init() must not access the variable itself.
            ::new (static_cast<void*>(storage_)) T(init());
            present_ = true;
        }
    }
    // Run at thread exit. The state changes before the value is dropped, so that an access from
    // its destructor reports AccessError instead of making a new value.
    static void destroy_value(void* p) {
        auto* key = static_cast<Key*>(p);
        bool had = key->present_;
        key->present_ = false;
        key->dtor_state_ = DtorState::RunningOrHasRun;
        if (had) detail::drop_at_exit([](void* v) { static_cast<T*>(v)->~T(); }, key->ptr());
    }
    T* ptr() { return ::std::launder(reinterpret_cast<T*>(storage_)); }

    alignas(T) unsigned char storage_[sizeof(T)]{};
    bool present_ = false;
    DtorState dtor_state_ = DtorState::Unregistered;
};

}  // namespace fast

}  // namespace kelp::std::thread::local

// Declares a thread-local variable NAME of type Type whose value on each thread is made from the
// initialiser (the remaining arguments) on first access:
//   inline KELP_THREAD_LOCAL(RefCell<Vec<int>>, SCRATCH, RefCell<Vec<int>>());   // in a header
//   static KELP_THREAD_LOCAL(Cell<u32>, DEPTH, Cell<u32>(0));                    // in one file
//   SCRATCH.with([](const RefCell<Vec<int>>& v) { v.borrow_mut()->push(1); });
// Values are reached through shared references: mutate them through Cell or RefCell.
#define KELP_THREAD_LOCAL(Type, NAME, ...)                                                         \
    constexpr ::kelp::std::thread::local::LocalKey<Type> NAME {                                    \
        []() -> const Type* {                                                                      \
            static constinit thread_local ::kelp::std::thread::local::fast::Key<Type> kelp_tls_key_; \
            return kelp_tls_key_.get([]() -> Type { return __VA_ARGS__; });                        \
        }                                                                                          \
    }

// As KELP_THREAD_LOCAL for a trivially destructible type with a constant initialiser: plain
// native thread-local storage, never destroyed, so every access succeeds.
#define KELP_THREAD_LOCAL_CONST(Type, NAME, ...)                                     \
    constexpr ::kelp::std::thread::local::LocalKey<Type> NAME {                      \
        []() -> const Type* {                                                        \
            static_assert(::std::is_trivially_destructible_v<Type>);                 \
            static constinit thread_local Type kelp_tls_value_ = __VA_ARGS__;        \
            return &kelp_tls_value_;                                                 \
        }                                                                            \
    }

namespace kelp::core::fmt {
template <>
struct Display<std::thread::local::AccessError> {
    static Result fmt(std::thread::local::AccessError, Formatter& f) { return Display<::kelp::str>::fmt("already destroyed", f); }
};
template <>
struct Debug<std::thread::local::AccessError> {
    static Result fmt(std::thread::local::AccessError, Formatter& f) { return DebugStruct(f, "AccessError").finish(); }
};
template <class T>
struct Debug<std::thread::local::LocalKey<T>> {
    static Result fmt(const std::thread::local::LocalKey<T>&, Formatter& f) { return f.pad("LocalKey { .. }"); }
};
}  // namespace kelp::core::fmt
