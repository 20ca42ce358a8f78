// Lock poisoning: a lock whose guard is released while its thread unwinds from a panic is
// marked, and every later acquisition reports it by handing the guard back inside a
// `PoisonError` (the lock is held and usable all the same).
#pragma once

#include <utility>

#include "core/src/fmt/fmt.h"
#include "core/src/meta/meta.h"
#include "core/src/result/result.h"
#include "core/src/sync/atomic.h"
#include "std/src/thread/panicking.h"

namespace kelp::std::sys_common::poison {

// What a guard remembers of its thread at acquisition.
struct Guard {
    // Whether the thread was already panicking when it took the lock: such a guard never
    // poisons, as the panic did not happen inside the critical section.
    bool panicking;
};

// The guard (or value) of a poisoned lock. The lock stays held while the guard lives.
// Display "poisoned lock: another thread panicked while holding it"; the debug form is the
// quoted text "PoisonError { inner: .. }" (the inner value need not be printable).
template <class T>
class PoisonError {
public:
    explicit PoisonError(T guard) : guard_(static_cast<T&&>(guard)) {}
    T into_inner() && { return static_cast<T&&>(guard_); }
    const T& get_ref() const { return guard_; }
    T& get_mut() { return guard_; }

private:
    T guard_;
};

// Why a non-blocking acquisition failed: the lock is held elsewhere (`WouldBlock`), or it was
// acquired but is poisoned (`Poisoned`, holding the guard).
// Display "try_lock failed because the operation would block" or that of the PoisonError;
// debug form "WouldBlock" or "Poisoned(..)" with the PoisonError's debug form.
template <class T>
class TryLockError {
public:
    enum class Kind : u8 { Poisoned, WouldBlock };
    static TryLockError would_block() { return TryLockError(); }
    TryLockError(PoisonError<T> e) : poisoned_(::std::move(e)) {}
    Kind kind() const { return poisoned_.is_some() ? Kind::Poisoned : Kind::WouldBlock; }
    bool is_would_block() const { return poisoned_.is_none(); }
    // The PoisonError of `Poisoned`; none for `WouldBlock`.
    Option<PoisonError<T>> into_poisoned() && { return ::std::move(poisoned_); }
    Option<const PoisonError<T>&> poisoned() const { return poisoned_.as_ref(); }

private:
    TryLockError() = default;
    Option<PoisonError<T>> poisoned_;
};

// The result of a blocking acquisition: the guard, or the guard inside a PoisonError.
template <class G>
using LockResult = Result<G, PoisonError<G>>;
// The result of a non-blocking acquisition.
template <class G>
using TryLockResult = Result<G, TryLockError<G>>;

// The poison mark of one lock. Readers on other threads may test it at any time, hence atomic;
// it is only a flag, so relaxed order suffices (the lock itself orders the data).
class Flag {
public:
    constexpr Flag() = default;
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;
    // For movable owners: a moved lock keeps its mark.
    explicit Flag(bool failed) : failed_(failed) {}

    // Called just after acquiring: the guard, inside a PoisonError when the lock is marked.
    LockResult<Guard> borrow() const {
        Guard g{thread::panicking()};
        if (KELP_UNLIKELY(get())) return Err(PoisonError<Guard>(g));
        return Ok(g);
    }
    // Called just before releasing: marks the lock when a panic began while it was held.
    void done(const Guard& g) const {
        if (!g.panicking && KELP_UNLIKELY(thread::panicking())) failed_.store(true, core::sync::atomic::Ordering::Relaxed);
    }
    bool get() const { return failed_.load(core::sync::atomic::Ordering::Relaxed); }

private:
    mutable core::sync::atomic::Atomic<bool> failed_{false};
};

// Applies f to the guard on either side of the result, keeping the side.
template <class T, class F>
auto map_result(LockResult<T> result, F&& f) -> LockResult<::kelp::core::meta::call_result<F, T&&>> {
    using U = ::kelp::core::meta::call_result<F, T&&>;
    if (result.is_ok()) return LockResult<U>::from_ok(f(::std::move(result).unwrap_unchecked()));
    return LockResult<U>::from_err(PoisonError<U>(f(::std::move(result).unwrap_err_unchecked().into_inner())));
}

namespace detail {
KELP_API core::fmt::Result fmt_poison_error_debug(core::fmt::Formatter& f);
KELP_API core::fmt::Result fmt_poison_error_display(core::fmt::Formatter& f);
KELP_API core::fmt::Result fmt_would_block_display(core::fmt::Formatter& f);
}  // namespace detail

}  // namespace kelp::std::sys_common::poison

namespace kelp::core::fmt {
template <class T>
struct Debug<std::sys_common::poison::PoisonError<T>> {
    static Result fmt(const std::sys_common::poison::PoisonError<T>&, Formatter& f) {
        return std::sys_common::poison::detail::fmt_poison_error_debug(f);
    }
};
template <class T>
struct Display<std::sys_common::poison::PoisonError<T>> {
    static Result fmt(const std::sys_common::poison::PoisonError<T>&, Formatter& f) {
        return std::sys_common::poison::detail::fmt_poison_error_display(f);
    }
};
template <class T>
struct Debug<std::sys_common::poison::TryLockError<T>> {
    static Result fmt(const std::sys_common::poison::TryLockError<T>& e, Formatter& f) {
        if (e.is_would_block()) return f.write_str("WouldBlock");
        return DebugTuple(f, "Poisoned").field(*e.poisoned()).finish();
    }
};
template <class T>
struct Display<std::sys_common::poison::TryLockError<T>> {
    static Result fmt(const std::sys_common::poison::TryLockError<T>& e, Formatter& f) {
        if (e.is_would_block()) return std::sys_common::poison::detail::fmt_would_block_display(f);
        return std::sys_common::poison::detail::fmt_poison_error_display(f);
    }
};
}  // namespace kelp::core::fmt
