// `Once`: runs an initialiser exactly once per process (or per object), however many threads
// race to it; later callers return as soon as it has completed, at the cost of one load.
#pragma once

#include <type_traits>
#include <utility>

#include "core/src/cell/cell.h"
#include "core/src/fmt/fmt.h"
#include "core/src/sync/atomic.h"

namespace kelp::std::sync {

class Once;

// What a forced initialiser (`call_once_force`) is told, and how it can poison the Once.
class OnceState {
public:
    // Whether the Once was poisoned (an earlier initialiser panicked or called `poison`) when
    // this run began.
    bool is_poisoned() const { return poisoned_; }
    // Leaves the Once poisoned even though the initialiser returns normally.
    KELP_API void poison() const;

private:
    friend class Once;
    friend struct core::fmt::Debug<OnceState>;
    OnceState(bool poisoned, usize on_drop) : poisoned_(poisoned), set_state_on_drop_to_(on_drop) {}
    bool poisoned_;
    Cell<usize> set_state_on_drop_to_;
};

// Constant-initialised and trivially destructible: `constinit Once INIT;`. Not copyable or
// movable (waiting threads hold its address). Calling into a Once from its own initialiser
// deadlocks.
class Once {
public:
    static constexpr usize INCOMPLETE = 0;
    static constexpr usize POISONED = 1;
    static constexpr usize RUNNING = 2;
    static constexpr usize COMPLETE = 3;
    static constexpr usize STATE_MASK = 3;

    constexpr Once() = default;
    Once(const Once&) = delete;
    Once& operator=(const Once&) = delete;

    // Runs f() unless an initialiser has completed; concurrent callers wait for the one that runs
    // it. If f panics the Once is poisoned and waiters are woken; calling it again then panics
    // with "Once instance has previously been poisoned".
    template <class F>
    void call_once(F&& f) {
        if (KELP_LIKELY(is_completed())) return;
        auto run = [&f](const OnceState&) { static_cast<F&&>(f)(); };
        call_inner(false, &invoke<decltype(run)>, &run);
    }
    // As `call_once`, but a poisoned Once runs f(state) again, with `state.is_poisoned()` true;
    // if it returns (and does not call `state.poison()`) the Once is complete.
    template <class F>
    void call_once_force(F&& f) {
        if (KELP_LIKELY(is_completed())) return;
        auto run = [&f](const OnceState& s) { static_cast<F&&>(f)(s); };
        call_inner(true, &invoke<decltype(run)>, &run);
    }
    // Whether an initialiser has completed. When true, everything it wrote is visible.
    bool is_completed() const { return state_and_queue_.load(core::sync::atomic::Ordering::Acquire) == COMPLETE; }

private:
    template <class R>
    static void invoke(void* run, const OnceState& s) {
        (*static_cast<R*>(run))(s);
    }
    KELP_API KELP_NOINLINE void call_inner(bool ignore_poisoning, void (*init)(void*, const OnceState&), void* data);

    // The state in the low two bits; while RUNNING, the newest waiter's address in the others.
    core::sync::atomic::Atomic<usize> state_and_queue_{INCOMPLETE};
};

}  // namespace kelp::std::sync

namespace kelp::core::fmt {
// "Once { .. }".
template <>
struct Debug<std::sync::Once> {
    static Result fmt(const std::sync::Once&, Formatter& f) { return f.pad("Once { .. }"); }
};
template <>
struct Debug<std::sync::OnceState> {
    KELP_API static Result fmt(const std::sync::OnceState& s, Formatter& f);
};
}  // namespace kelp::core::fmt
