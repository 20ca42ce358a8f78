// The platform reader/writer lock: a `pthread_rwlock_t` with the bookkeeping that turns the
// C library's silent self-deadlocks into panics. Not copyable or movable (see mutex.h).
#pragma once

#include <pthread.h>

#include <cerrno>

#include "core/src/primitive.h"
#include "core/src/sync/atomic.h"

namespace kelp::std::sys::unix::rwlock {

namespace detail {
[[noreturn]] KELP_API void read_would_deadlock();
[[noreturn]] KELP_API void max_readers();
[[noreturn]] KELP_API void write_would_deadlock();
}  // namespace detail

// The C library's default kind prefers readers: a read lock is granted while other readers
// hold it even if a writer waits, so a thread may take nested read locks (the panic hook relies
// on it). Keep that kind.
class RWLock {
public:
    // All zero bytes: the static initialiser, no `init` call needed.
    constexpr RWLock() : inner_(PTHREAD_RWLOCK_INITIALIZER) {}
    RWLock(const RWLock&) = delete;
    RWLock& operator=(const RWLock&) = delete;

    // Panics with "rwlock read lock would result in deadlock" when the calling thread holds the
    // write lock, "rwlock maximum reader count exceeded" when the C library refuses more readers.
    void read() {
        int r = ::pthread_rwlock_rdlock(&inner_);
        if (KELP_UNLIKELY(r != 0 || write_locked_)) read_failed(r);
        num_readers_.fetch_add(1, core::sync::atomic::Ordering::Relaxed);
    }
    // False when the lock is held for writing (also by the caller).
    bool try_read() {
        if (::pthread_rwlock_tryrdlock(&inner_) != 0) return false;
        if (write_locked_) {
            raw_unlock();
            return false;
        }
        num_readers_.fetch_add(1, core::sync::atomic::Ordering::Relaxed);
        return true;
    }
    // Panics with "rwlock write lock would result in deadlock" when the calling thread holds the
    // write lock. A thread that holds a read lock and asks for the write lock is not detected:
    // the C library blocks it forever.
    void write() {
        int r = ::pthread_rwlock_wrlock(&inner_);
        if (KELP_UNLIKELY(r != 0 || write_locked_ || num_readers_.load(core::sync::atomic::Ordering::Relaxed) != 0))
            write_failed(r);
        write_locked_ = true;
    }
    bool try_write() {
        if (::pthread_rwlock_trywrlock(&inner_) != 0) return false;
        if (write_locked_ || num_readers_.load(core::sync::atomic::Ordering::Relaxed) != 0) {
            raw_unlock();
            return false;
        }
        write_locked_ = true;
        return true;
    }
    void read_unlock() {
        num_readers_.fetch_sub(1, core::sync::atomic::Ordering::Relaxed);
        raw_unlock();
    }
    void write_unlock() {
        write_locked_ = false;
        raw_unlock();
    }
    void destroy() { (void)::pthread_rwlock_destroy(&inner_); }

private:
    void raw_unlock() { (void)::pthread_rwlock_unlock(&inner_); }
    // The lock is released before the panic when the C library had granted it.
    [[noreturn]] KELP_COLD void read_failed(int r) {
        if (r == EAGAIN) detail::max_readers();
        if (r == 0) raw_unlock();
        detail::read_would_deadlock();
    }
    [[noreturn]] KELP_COLD void write_failed(int r) {
        if (r == 0) raw_unlock();
        detail::write_would_deadlock();
    }

    pthread_rwlock_t inner_;
    core::sync::atomic::Atomic<usize> num_readers_{0};
    // Read and written only while the platform lock is held.
    bool write_locked_ = false;
};

}  // namespace kelp::std::sys::unix::rwlock
