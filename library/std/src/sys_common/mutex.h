// Mutexes of the common layer: `StaticMutex`, for process-wide state in static storage (constinit,
// never destroyed), and `MovableMutex`, which keeps its platform mutex in a heap box so that its
// owner may move while the pthread object stays put.
#pragma once

#include <utility>

#include "core/src/mem/mem.h"
#include "std/src/sys/unix/mutex.h"

namespace kelp::std::sys_common::mutex {

class StaticMutex;

// Holds a StaticMutex until destroyed. Move-only; a moved-from guard releases nothing.
class [[nodiscard]] StaticMutexGuard {
public:
    StaticMutexGuard(StaticMutexGuard&& o) noexcept : lock_(::kelp::core::mem::replace(o.lock_, nullptr)) {}
    StaticMutexGuard& operator=(StaticMutexGuard&&) = delete;
    StaticMutexGuard(const StaticMutexGuard&) = delete;
    inline ~StaticMutexGuard();

private:
    friend class StaticMutex;
    explicit StaticMutexGuard(StaticMutex* m) : lock_(m) {}
    StaticMutex* lock_;
};

// A mutex in static storage: `constinit StaticMutex LOCK;`. Trivially destructible. The holder
// must not lock it again (that deadlocks).
class StaticMutex {
public:
    constexpr StaticMutex() = default;
    StaticMutex(const StaticMutex&) = delete;
    StaticMutex& operator=(const StaticMutex&) = delete;

    // Blocks until acquired; released when the guard is destroyed.
    StaticMutexGuard lock() {
        inner_.lock();
        return StaticMutexGuard(this);
    }
    sys::unix::mutex::Mutex& raw() { return inner_; }

private:
    friend class StaticMutexGuard;
    sys::unix::mutex::Mutex inner_;
};

inline StaticMutexGuard::~StaticMutexGuard() {
    if (lock_ != nullptr) lock_->inner_.unlock();
}

namespace detail {
[[noreturn]] KELP_API void moved_from_mutex();
}

// A platform mutex (PTHREAD_MUTEX_NORMAL) in a heap box. Moving transfers the box; every lock
// operation of a moved-from MovableMutex panics with "use of a moved-from mutex".
class MovableMutex {
public:
    // Allocates and initialises the mutex; out of memory goes to the allocation-failure path.
    KELP_API MovableMutex();
    MovableMutex(MovableMutex&& o) noexcept : inner_(::kelp::core::mem::replace(o.inner_, nullptr)) {}
    MovableMutex& operator=(MovableMutex&&) = delete;
    MovableMutex(const MovableMutex&) = delete;
    // Destroys and frees the mutex, which must not be held.
    KELP_API ~MovableMutex();

    // The platform object, for condition-variable waits.
    sys::unix::mutex::Mutex& raw() const {
        if (KELP_UNLIKELY(inner_ == nullptr)) detail::moved_from_mutex();
        return *inner_;
    }
    void raw_lock() const { raw().lock(); }
    // True when acquired.
    bool try_lock() const { return raw().try_lock(); }
    void raw_unlock() const { inner_->unlock(); }

private:
    sys::unix::mutex::Mutex* inner_;
};

}  // namespace kelp::std::sys_common::mutex

namespace kelp {
template <>
struct is_trivially_relocatable<std::sys_common::mutex::MovableMutex> : ::std::true_type {};
}  // namespace kelp
