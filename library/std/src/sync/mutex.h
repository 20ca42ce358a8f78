// `Mutex<T>`: mutual exclusion owning the data it protects, with poisoning. The platform mutex,
// the poison flag and the data live together in one heap block (on one cache line for small
// data: a hand-over between threads moves one line, not two), so a Mutex may be moved (it moves
// the block's address) while the pthread object stays put; every lock operation of a moved-from
// Mutex panics with "use of a moved-from mutex".
#pragma once

#include <type_traits>
#include <utility>

#include "alloc/src/boxed/boxed.h"
#include "core/src/fmt/fmt.h"
#include "core/src/mem/mem.h"
#include "core/src/meta/meta.h"
#include "std/src/sys_common/mutex.h"
#include "std/src/sys_common/poison.h"

namespace kelp::std::sync {

using sys_common::poison::LockResult;
using sys_common::poison::PoisonError;
using sys_common::poison::TryLockError;
using sys_common::poison::TryLockResult;

class Condvar;
template <class T>
class Mutex;

namespace detail {
[[noreturn]] KELP_API void moved_from_guard();

// What a Mutex owns, at one address for its whole life.
template <class T>
struct alignas(64) MutexBlock {
    sys::unix::mutex::Mutex raw;
    sys_common::poison::Flag poison;
    T data;
    template <class... A>
    explicit MutexBlock(A&&... args) : data(::std::forward<A>(args)...) {
        raw.init();
    }
    MutexBlock(const MutexBlock&) = delete;
    ~MutexBlock() noexcept(false) { raw.destroy(); }
};
}  // namespace detail

// Exclusive access to a Mutex's data until destroyed. Move-only; a moved-from guard neither
// unlocks nor poisons, and dereferencing it panics with "use of a moved-from lock guard".
template <class T>
class [[nodiscard]] MutexGuard {
public:
    MutexGuard(MutexGuard&& o) noexcept : lock_(::kelp::core::mem::replace(o.lock_, nullptr)), poison_(o.poison_) {}
    MutexGuard(const MutexGuard&) = delete;
    // Releases the mutex this guard holds, then takes over o's.
    MutexGuard& operator=(MutexGuard&& o) noexcept {
        if (this != &o) {
            release();
            lock_ = ::kelp::core::mem::replace(o.lock_, nullptr);
            poison_ = o.poison_;
        }
        return *this;
    }
    // Marks the mutex poisoned when a panic began while this guard held it, then unlocks.
    ~MutexGuard() { release(); }

    T& operator*() const { return checked()->data; }
    T* operator->() const { return &checked()->data; }

private:
    using Block = detail::MutexBlock<T>;
    friend class Mutex<T>;
    friend class Condvar;
    MutexGuard(Block* lock, sys_common::poison::Guard g) : lock_(lock), poison_(g) {}
    // Called with the mutex just acquired: the guard, inside a PoisonError when it is poisoned.
    // `panicking` may be read before acquiring (this thread's own panic state cannot change
    // while it waits), which keeps the read off the path behind the lock's atomic operation.
    static LockResult<MutexGuard> new_(Block* lock, bool panicking) {
        sys_common::poison::Guard g{panicking};
        if (KELP_UNLIKELY(lock->poison.get())) return Err(PoisonError<MutexGuard>(MutexGuard(lock, g)));
        return Ok(MutexGuard(lock, g));
    }
    void release() {
        if (Block* m = ::kelp::core::mem::replace(lock_, nullptr)) {
            m->poison.done(poison_);
            m->raw.unlock();
        }
    }
    Block* checked() const {
        if (KELP_UNLIKELY(lock_ == nullptr)) detail::moved_from_guard();
        return lock_;
    }
    Block* lock_;
    sys_common::poison::Guard poison_;
};

template <class T>
class Mutex {
    using Block = detail::MutexBlock<T>;

public:
    Mutex() requires ::kelp::core::meta::default_constructible<T> : b_(Box<Block>::make()) {}
    explicit Mutex(T value) : b_(Box<Block>::make(::std::move(value))) {}
    template <class... A>
    explicit Mutex(::std::in_place_t, A&&... args) : b_(Box<Block>::make(::std::forward<A>(args)...)) {}
    // Moves the block's address; allowed while guards exist (they point at the block).
    Mutex(Mutex&&) noexcept = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(Mutex&&) = delete;
    ~Mutex() noexcept(false) = default;

    // Blocks until acquired. The guard comes inside a PoisonError when a holder panicked; the
    // mutex is held either way. Locking it again from the holding thread deadlocks.
    LockResult<MutexGuard<T>> lock() const {
        bool panicking = thread::panicking();
        Block* b = block();
        b->raw.lock();
        return MutexGuard<T>::new_(b, panicking);
    }
    // `WouldBlock` when another thread holds it; otherwise as `lock`.
    TryLockResult<MutexGuard<T>> try_lock() const {
        bool panicking = thread::panicking();
        Block* b = block();
        if (!b->raw.try_lock()) return Err(TryLockError<MutexGuard<T>>::would_block());
        LockResult<MutexGuard<T>> r = MutexGuard<T>::new_(b, panicking);
        if (KELP_LIKELY(r.is_ok())) return Ok(::std::move(r).unwrap_unchecked());
        return Err(TryLockError<MutexGuard<T>>(::std::move(r).unwrap_err_unchecked()));
    }
    bool is_poisoned() const { return block()->poison.get(); }
    // The data, inside a PoisonError when poisoned. No lock is needed: the caller owns the mutex.
    LockResult<T> into_inner() && {
        Block* b = block();
        if (b->poison.get()) return Err(PoisonError<T>(::std::move(b->data)));
        return Ok(::std::move(b->data));
    }
    LockResult<T&> get_mut() {
        Block* b = block();
        if (b->poison.get()) return LockResult<T&>::from_err(PoisonError<T&>(b->data));
        return LockResult<T&>::from_ok(b->data);
    }

private:
    friend class Condvar;
    Block* block() const {
        Block* b = b_.get();
        if (KELP_UNLIKELY(b == nullptr)) sys_common::mutex::detail::moved_from_mutex();
        return b;
    }
    Box<Block> b_;
};

}  // namespace kelp::std::sync

namespace kelp::core::fmt {

namespace detail {
// Shown in place of the data of a lock that cannot be taken without blocking.
struct LockedPlaceholder {};
}  // namespace detail
template <>
struct Debug<detail::LockedPlaceholder> {
    static Result fmt(detail::LockedPlaceholder, Formatter& f) { return f.write_str("<locked>"); }
};

namespace detail {
// "NAME { data: .., poisoned: false }" from the result of a try_lock/try_read: the data, or the data
// of a poisoned lock, or "<locked>" while another holder has it.
template <class TryResult>
Result debug_lock(Formatter& f, ::kelp::str name, TryResult r, bool poisoned) {
    DebugStruct d(f, name);
    if (r.is_ok()) {
        d.field("data", *r.value());
    } else if (auto held = r.error().poisoned()) {
        d.field("data", *held->get_ref());
    } else {
        d.field("data", LockedPlaceholder{});
    }
    d.field("poisoned", poisoned);
    return d.finish();
}
}  // namespace detail

template <class T>
struct Debug<std::sync::Mutex<T>> {
    static Result fmt(const std::sync::Mutex<T>& m, Formatter& f) {
        return detail::debug_lock(f, "Mutex", m.try_lock(), m.is_poisoned());
    }
};
template <class T>
struct Debug<std::sync::MutexGuard<T>> {
    static Result fmt(const std::sync::MutexGuard<T>& g, Formatter& f) { return Debug<T>::fmt(*g, f); }
};
template <class T>
    requires Implements<Display, T>
struct Display<std::sync::MutexGuard<T>> {
    static Result fmt(const std::sync::MutexGuard<T>& g, Formatter& f) { return Display<T>::fmt(*g, f); }
};

}  // namespace kelp::core::fmt
