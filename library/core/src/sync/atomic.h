// Atomic integers, flags and pointers on the compilers' builtins, and fences. The library's
// headers use these instead of <atomic>, which alone costs more to include than all of them.
#pragma once

#include "core/src/primitive.h"

namespace kelp::core::sync::atomic {

// Memory orderings, with the values of the builtins (the same as `::std::memory_order`'s).
enum class Ordering : int {
    Relaxed = __ATOMIC_RELAXED,
    Acquire = __ATOMIC_ACQUIRE,
    Release = __ATOMIC_RELEASE,
    AcqRel = __ATOMIC_ACQ_REL,
    SeqCst = __ATOMIC_SEQ_CST,
};

// A T (an integer, bool or pointer) accessed only atomically. Constant-initialisable and
// trivially destructible, so statics of it need no constructor. Not copyable or movable.
template <class T>
class Atomic {
public:
    constexpr Atomic() noexcept : v_() {}
    constexpr Atomic(T v) noexcept : v_(v) {}
    Atomic(const Atomic&) = delete;
    Atomic& operator=(const Atomic&) = delete;

    T load(Ordering o) const noexcept { return __atomic_load_n(&v_, static_cast<int>(o)); }
    void store(T v, Ordering o) noexcept { __atomic_store_n(&v_, v, static_cast<int>(o)); }
    T exchange(T v, Ordering o) noexcept { return __atomic_exchange_n(&v_, v, static_cast<int>(o)); }
    // On failure `expected` receives the value seen. Without a failure ordering, the success
    // ordering without its release part.
    bool compare_exchange_strong(T& expected, T desired, Ordering success, Ordering failure) noexcept {
        return __atomic_compare_exchange_n(&v_, &expected, desired, false, static_cast<int>(success),
                                           static_cast<int>(failure));
    }
    // May fail spuriously; for retry loops.
    bool compare_exchange_weak(T& expected, T desired, Ordering success, Ordering failure) noexcept {
        return __atomic_compare_exchange_n(&v_, &expected, desired, true, static_cast<int>(success),
                                           static_cast<int>(failure));
    }
    bool compare_exchange_strong(T& expected, T desired, Ordering success) noexcept {
        return compare_exchange_strong(expected, desired, success, failure_for(success));
    }
    bool compare_exchange_weak(T& expected, T desired, Ordering success) noexcept {
        return compare_exchange_weak(expected, desired, success, failure_for(success));
    }
    // The arithmetic and bit operations return the previous value.
    T fetch_add(T v, Ordering o) noexcept { return __atomic_fetch_add(&v_, v, static_cast<int>(o)); }
    T fetch_sub(T v, Ordering o) noexcept { return __atomic_fetch_sub(&v_, v, static_cast<int>(o)); }
    T fetch_and(T v, Ordering o) noexcept { return __atomic_fetch_and(&v_, v, static_cast<int>(o)); }
    T fetch_or(T v, Ordering o) noexcept { return __atomic_fetch_or(&v_, v, static_cast<int>(o)); }
    // The address of the value, for system calls that wait on it (futexes).
    T* as_ptr() const noexcept { return const_cast<T*>(&v_); }

private:
    static constexpr Ordering failure_for(Ordering o) {
        return o == Ordering::AcqRel ? Ordering::Acquire : o == Ordering::Release ? Ordering::Relaxed : o;
    }
    alignas(sizeof(T)) T v_;
};

inline void fence(Ordering o) noexcept { __atomic_thread_fence(static_cast<int>(o)); }
// Orders memory accesses against a signal handler on the same thread only.
inline void compiler_fence(Ordering o) noexcept { __atomic_signal_fence(static_cast<int>(o)); }

}  // namespace kelp::core::sync::atomic
