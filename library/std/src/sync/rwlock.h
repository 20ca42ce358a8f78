// `RwLock<T>`: reader/writer locking owning the data it protects, with poisoning (only a writer
// that panics poisons). The platform lock lives in a heap box, so an RwLock may be moved while no
// guard exists; every lock operation of a moved-from RwLock panics with "use of a moved-from
// rwlock".
#pragma once

#include <type_traits>
#include <utility>

#include "alloc/src/boxed/boxed.h"
#include "core/src/mem/mem.h"
#include "core/src/meta/meta.h"
#include "std/src/sync/mutex.h"
#include "std/src/sys/unix/rwlock.h"

namespace kelp::std::sync {

template <class T>
class RwLock;

namespace detail {
[[noreturn]] KELP_API void moved_from_rwlock();
}

// Shared access to an RwLock's data until destroyed. Move-only; a moved-from guard releases
// nothing, and dereferencing it panics with "use of a moved-from lock guard".
template <class T>
class [[nodiscard]] RwLockReadGuard {
public:
    RwLockReadGuard(RwLockReadGuard&& o) noexcept : lock_(::kelp::core::mem::replace(o.lock_, nullptr)) {}
    RwLockReadGuard(const RwLockReadGuard&) = delete;
    RwLockReadGuard& operator=(RwLockReadGuard&&) = delete;
    ~RwLockReadGuard() {
        if (lock_ != nullptr) lock_->raw().read_unlock();
    }
    const T& operator*() const { return checked()->data_; }
    const T* operator->() const { return &checked()->data_; }

private:
    friend class RwLock<T>;
    explicit RwLockReadGuard(const RwLock<T>* l) : lock_(l) {}
    const RwLock<T>* checked() const {
        if (KELP_UNLIKELY(lock_ == nullptr)) detail::moved_from_guard();
        return lock_;
    }
    const RwLock<T>* lock_;
};

// Exclusive access to an RwLock's data until destroyed; poisons the lock when a panic began while
// it was held. Move-only, like the read guard.
template <class T>
class [[nodiscard]] RwLockWriteGuard {
public:
    RwLockWriteGuard(RwLockWriteGuard&& o) noexcept : lock_(::kelp::core::mem::replace(o.lock_, nullptr)), poison_(o.poison_) {}
    RwLockWriteGuard(const RwLockWriteGuard&) = delete;
    RwLockWriteGuard& operator=(RwLockWriteGuard&&) = delete;
    ~RwLockWriteGuard() {
        if (lock_ != nullptr) {
            lock_->poison_.done(poison_);
            lock_->raw().write_unlock();
        }
    }
    T& operator*() const { return checked()->data_; }
    T* operator->() const { return &checked()->data_; }

private:
    friend class RwLock<T>;
    RwLockWriteGuard(const RwLock<T>* l, sys_common::poison::Guard g) : lock_(l), poison_(g) {}
    const RwLock<T>* checked() const {
        if (KELP_UNLIKELY(lock_ == nullptr)) detail::moved_from_guard();
        return lock_;
    }
    const RwLock<T>* lock_;
    sys_common::poison::Guard poison_;
};

template <class T>
class RwLock {
    using Raw = sys::unix::rwlock::RWLock;

public:
    RwLock() requires ::kelp::core::meta::default_constructible<T> : inner_(Box<Raw>::make()), data_() {}
    explicit RwLock(T value) : inner_(Box<Raw>::make()), data_(::std::move(value)) {}
    // Only while no guard exists. The poison mark moves with the lock.
    RwLock(RwLock&& o) : inner_(::std::move(o.inner_)), poison_(o.poison_.get()), data_(::std::move(o.data_)) {}
    RwLock(const RwLock&) = delete;
    RwLock& operator=(RwLock&&) = delete;
    ~RwLock() noexcept(false) {
        if (inner_.get() != nullptr) inner_->destroy();
    }

    // Blocks until no writer holds it. Panics with "rwlock read lock would result in deadlock"
    // when the calling thread holds the write lock. Taking a read lock while the calling thread
    // already holds one succeeds unless the C library's reader limit is reached.
    LockResult<RwLockReadGuard<T>> read() const {
        raw().read();
        return wrap(RwLockReadGuard<T>(this));
    }
    // Blocks until no one holds it. Panics with "rwlock write lock would result in deadlock" when
    // the calling thread holds the write lock; a thread that holds a read lock and asks for the
    // write lock blocks forever (the C library does not report it).
    LockResult<RwLockWriteGuard<T>> write() const {
        sys_common::poison::Guard g{thread::panicking()};
        raw().write();
        return wrap(RwLockWriteGuard<T>(this, g));
    }
    // `WouldBlock` when a writer holds it (also the caller).
    TryLockResult<RwLockReadGuard<T>> try_read() const {
        if (!raw().try_read()) return Err(TryLockError<RwLockReadGuard<T>>::would_block());
        return try_wrap(RwLockReadGuard<T>(this));
    }
    // `WouldBlock` when anyone holds it (also the caller).
    TryLockResult<RwLockWriteGuard<T>> try_write() const {
        if (!raw().try_write()) return Err(TryLockError<RwLockWriteGuard<T>>::would_block());
        return try_wrap(RwLockWriteGuard<T>(this, sys_common::poison::Guard{thread::panicking()}));
    }
    bool is_poisoned() const { return poison_.get(); }
    LockResult<T> into_inner() && {
        if (poison_.get()) return Err(PoisonError<T>(::std::move(data_)));
        return Ok(::std::move(data_));
    }
    LockResult<T&> get_mut() {
        if (poison_.get()) return LockResult<T&>::from_err(PoisonError<T&>(data_));
        return LockResult<T&>::from_ok(data_);
    }

private:
    friend class RwLockReadGuard<T>;
    friend class RwLockWriteGuard<T>;
    Raw& raw() const {
        if (KELP_UNLIKELY(inner_.get() == nullptr)) detail::moved_from_rwlock();
        return *inner_;
    }
    template <class G>
    LockResult<G> wrap(G guard) const {
        if (KELP_UNLIKELY(poison_.get())) return LockResult<G>::from_err(PoisonError<G>(::std::move(guard)));
        return LockResult<G>::from_ok(::std::move(guard));
    }
    template <class G>
    TryLockResult<G> try_wrap(G guard) const {
        if (KELP_UNLIKELY(poison_.get())) return TryLockResult<G>::from_err(PoisonError<G>(::std::move(guard)));
        return TryLockResult<G>::from_ok(::std::move(guard));
    }
    Box<Raw> inner_;
    sys_common::poison::Flag poison_;
    mutable T data_;
};

}  // namespace kelp::std::sync

namespace kelp::core::fmt {
// The data shows as "<locked>" while a writer has it.
template <class T>
struct Debug<std::sync::RwLock<T>> {
    static Result fmt(const std::sync::RwLock<T>& l, Formatter& f) {
        return detail::debug_lock(f, "RwLock", l.try_read(), l.is_poisoned());
    }
};
template <class T>
struct Debug<std::sync::RwLockReadGuard<T>> {
    static Result fmt(const std::sync::RwLockReadGuard<T>& g, Formatter& f) { return Debug<T>::fmt(*g, f); }
};
template <class T>
struct Debug<std::sync::RwLockWriteGuard<T>> {
    static Result fmt(const std::sync::RwLockWriteGuard<T>& g, Formatter& f) { return Debug<T>::fmt(*g, f); }
};
}  // namespace kelp::core::fmt
