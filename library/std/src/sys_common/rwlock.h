// The reader/writer lock of the common layer, for process-wide state in static storage
// (`constinit RWLock LOCK;`, never destroyed), with guards that release it.
#pragma once

#include <utility>

#include "core/src/mem/mem.h"
#include "std/src/sys/unix/rwlock.h"

namespace kelp::std::sys_common::rwlock {

class RWLock;

// Holds a read lock until destroyed. Move-only; a moved-from guard releases nothing.
class [[nodiscard]] RWLockReadGuard {
public:
    RWLockReadGuard(RWLockReadGuard&& o) noexcept : lock_(::kelp::core::mem::replace(o.lock_, nullptr)) {}
    RWLockReadGuard(const RWLockReadGuard&) = delete;
    RWLockReadGuard& operator=(RWLockReadGuard&&) = delete;
    ~RWLockReadGuard() {
        if (lock_ != nullptr) lock_->read_unlock();
    }

private:
    friend class RWLock;
    explicit RWLockReadGuard(sys::unix::rwlock::RWLock* l) : lock_(l) {}
    sys::unix::rwlock::RWLock* lock_;
};

// Holds the write lock until destroyed. Move-only; a moved-from guard releases nothing.
class [[nodiscard]] RWLockWriteGuard {
public:
    RWLockWriteGuard(RWLockWriteGuard&& o) noexcept : lock_(::kelp::core::mem::replace(o.lock_, nullptr)) {}
    RWLockWriteGuard(const RWLockWriteGuard&) = delete;
    RWLockWriteGuard& operator=(RWLockWriteGuard&&) = delete;
    ~RWLockWriteGuard() {
        if (lock_ != nullptr) lock_->write_unlock();
    }

private:
    friend class RWLock;
    explicit RWLockWriteGuard(sys::unix::rwlock::RWLock* l) : lock_(l) {}
    sys::unix::rwlock::RWLock* lock_;
};

// Trivially destructible. The checks and panics of `read` and `write` are those of the platform
// lock (sys/unix/rwlock.h).
class RWLock {
public:
    constexpr RWLock() = default;
    RWLock(const RWLock&) = delete;
    RWLock& operator=(const RWLock&) = delete;

    RWLockReadGuard read() {
        inner_.read();
        return RWLockReadGuard(&inner_);
    }
    RWLockWriteGuard write() {
        inner_.write();
        return RWLockWriteGuard(&inner_);
    }
    sys::unix::rwlock::RWLock& raw() { return inner_; }

private:
    sys::unix::rwlock::RWLock inner_;
};

}  // namespace kelp::std::sys_common::rwlock
