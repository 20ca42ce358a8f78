// `Condvar`: waiting for a condition under a `Mutex`. The platform condition variable lives in a
// heap box, so a Condvar may be moved while no thread waits on it; it is bound to the first mutex
// it is used with and panics with "attempted to use a condition variable with two mutexes" when
// waited on with another.
#pragma once

#include <utility>

#include "std/src/sync/mutex.h"
#include "std/src/sys_common/condvar.h"
#include "std/src/time/time.h"

namespace kelp::std::sync {

using core::time::Duration;

// Whether a timed wait ended because its time ran out.
class WaitTimeoutResult {
public:
    explicit constexpr WaitTimeoutResult(bool timed_out) : timed_out_(timed_out) {}
    constexpr bool timed_out() const { return timed_out_; }
    friend constexpr bool operator==(WaitTimeoutResult, WaitTimeoutResult) = default;

private:
    bool timed_out_;
};

class Condvar {
public:
    Condvar() = default;
    Condvar(Condvar&&) = default;
    Condvar(const Condvar&) = delete;
    Condvar& operator=(Condvar&&) = delete;

    // Releases the guard's mutex, blocks until notified (or spuriously woken), and reacquires it.
    // The guard comes back inside a PoisonError when the mutex is poisoned.
    template <class T>
    LockResult<MutexGuard<T>> wait(MutexGuard<T> guard) const {
        detail::MutexBlock<T>* m = guard.checked();
        inner_.wait(m->raw);
        return rewrap(::std::move(guard), m->poison.get());
    }
    // Waits while `condition(data)` is true, tolerating spurious wake-ups.
    template <class T, class F>
    LockResult<MutexGuard<T>> wait_while(MutexGuard<T> guard, F&& condition) const {
        while (condition(*guard)) {
            LockResult<MutexGuard<T>> r = wait(::std::move(guard));
            if (r.is_err()) return r;
            guard = ::std::move(r).unwrap_unchecked();
        }
        return Ok(::std::move(guard));
    }
    // As `wait`, for at most `dur`; the second value says whether the time ran out. A duration
    // beyond the clock's range waits until the range ends. May return early (spuriously).
    template <class T>
    LockResult<::std::pair<MutexGuard<T>, WaitTimeoutResult>> wait_timeout(MutexGuard<T> guard, Duration dur) const {
        detail::MutexBlock<T>* m = guard.checked();
        bool woken = inner_.wait_timeout(m->raw, dur);
        return rewrap(::std::pair<MutexGuard<T>, WaitTimeoutResult>(::std::move(guard), WaitTimeoutResult(!woken)),
                      m->poison.get());
    }
    template <class T>
    LockResult<::std::pair<MutexGuard<T>, WaitTimeoutResult>> wait_timeout_ms(MutexGuard<T> guard, u32 ms) const {
        return wait_timeout(::std::move(guard), Duration::from_millis(ms));
    }
    // Waits while `condition(data)` is true, for at most `dur` in all; the result says whether the
    // time ran out with the condition still true.
    template <class T, class F>
    LockResult<::std::pair<MutexGuard<T>, WaitTimeoutResult>> wait_timeout_while(MutexGuard<T> guard, Duration dur,
                                                                                  F&& condition) const {
        using Pair = ::std::pair<MutexGuard<T>, WaitTimeoutResult>;
        time::Instant start = time::Instant::now();
        while (condition(*guard)) {
            Option<Duration> left = dur.checked_sub(start.elapsed());
            if (left.is_none()) return Ok(Pair(::std::move(guard), WaitTimeoutResult(true)));
            auto r = wait_timeout(::std::move(guard), *left);
            if (r.is_err()) return r;
            guard = ::std::move(r).unwrap_unchecked().first;
        }
        return Ok(Pair(::std::move(guard), WaitTimeoutResult(false)));
    }
    void notify_one() const { inner_.notify_one(); }
    void notify_all() const { inner_.notify_all(); }

private:
    template <class G>
    static LockResult<G> rewrap(G value, bool poisoned) {
        if (KELP_UNLIKELY(poisoned)) return LockResult<G>::from_err(PoisonError<G>(::std::move(value)));
        return LockResult<G>::from_ok(::std::move(value));
    }
    mutable sys_common::condvar::Condvar inner_;
};

}  // namespace kelp::std::sync

namespace kelp::core::fmt {
template <>
struct Debug<std::sync::WaitTimeoutResult> {
    KELP_API static Result fmt(const std::sync::WaitTimeoutResult& r, Formatter& f);
};
// "Condvar { .. }".
template <>
struct Debug<std::sync::Condvar> {
    static Result fmt(const std::sync::Condvar&, Formatter& f) { return f.pad("Condvar { .. }"); }
};
}  // namespace kelp::core::fmt
