// The condition variable of the common layer: a platform condition variable in a heap box, bound
// by its first wait to one mutex for its whole life (`SameMutexCheck`).
#pragma once

#include <utility>

#include "core/src/mem/mem.h"
#include "core/src/sync/atomic.h"
#include "std/src/sys/unix/condvar.h"
#include "std/src/sys_common/mutex.h"

namespace kelp::std::sys_common::condvar {

using core::time::Duration;

namespace detail {
[[noreturn]] KELP_API void two_mutexes();
[[noreturn]] KELP_API void moved_from_condvar();
}

// Remembers the first mutex waited with; any later wait with another one panics, even when no
// two waits overlap, so that the misuse shows on the first run.
class SameMutexCheck {
public:
    constexpr SameMutexCheck() = default;
    // A check already bound to the mutex at `addr` (0: none), for a moved condition variable.
    explicit SameMutexCheck(usize addr) : addr_(addr) {}
    // Panics with "attempted to use a condition variable with two mutexes".
    void verify(const sys::unix::mutex::Mutex& m) {
        usize addr = reinterpret_cast<usize>(&m);
        // Once bound, a plain read answers: waiters on other processors do not fight over the
        // word's cache line.
        usize seen = addr_.load(core::sync::atomic::Ordering::Relaxed);
        if (KELP_LIKELY(seen == addr)) return;
        if (seen == 0 && addr_.compare_exchange_strong(seen, addr, core::sync::atomic::Ordering::Relaxed)) return;
        if (seen != addr) detail::two_mutexes();
    }
    usize bound() const { return addr_.load(core::sync::atomic::Ordering::Relaxed); }

private:
    core::sync::atomic::Atomic<usize> addr_{0};
};

class Condvar {
public:
    // Allocates and initialises the platform condition variable.
    KELP_API Condvar();
    // A moved-from condition variable panics with "use of a moved-from condition variable" when
    // used; the moved one stays bound to the same mutex.
    Condvar(Condvar&& o) noexcept : inner_(::kelp::core::mem::replace(o.inner_, nullptr)), check_(o.check_.bound()) {}
    Condvar(const Condvar&) = delete;
    Condvar& operator=(Condvar&&) = delete;
    KELP_API ~Condvar();

    void notify_one() { inner().notify_one(); }
    void notify_all() { inner().notify_all(); }
    // The caller holds `m`. May return spuriously.
    void wait(const mutex::MovableMutex& m) { wait(m.raw()); }
    void wait(sys::unix::mutex::Mutex& raw) {
        check_.verify(raw);
        inner().wait(raw);
    }
    // False when the time ran out.
    bool wait_timeout(const mutex::MovableMutex& m, Duration dur) { return wait_timeout(m.raw(), dur); }
    bool wait_timeout(sys::unix::mutex::Mutex& raw, Duration dur) {
        check_.verify(raw);
        return inner().wait_timeout(raw, dur);
    }

private:
    sys::unix::condvar::Condvar& inner() {
        if (KELP_UNLIKELY(inner_ == nullptr)) detail::moved_from_condvar();
        return *inner_;
    }
    sys::unix::condvar::Condvar* inner_;
    SameMutexCheck check_;
};

}  // namespace kelp::std::sys_common::condvar
