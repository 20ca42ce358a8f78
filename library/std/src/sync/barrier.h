// `Barrier`: a rendezvous of a fixed number of threads, reusable at once for the next round.
#pragma once

#include "std/src/sync/condvar.h"
#include "std/src/sync/mutex.h"

namespace kelp::std::sync {

// Exactly one `wait` per round (generation) is the leader.
class BarrierWaitResult {
public:
    explicit constexpr BarrierWaitResult(bool is_leader) : is_leader_(is_leader) {}
    constexpr bool is_leader() const { return is_leader_; }

private:
    bool is_leader_;
};

namespace detail {
struct BarrierState {
    usize count;
    // Wraps; lets waiters of a finished round leave although the next round has begun.
    usize generation_id;
};
}  // namespace detail

// Not movable (waiters hold its address).
class KELP_API Barrier {
public:
    // A barrier for n threads; for 0 or 1 every `wait` returns at once as the leader.
    explicit Barrier(usize n);
    Barrier(const Barrier&) = delete;
    Barrier& operator=(const Barrier&) = delete;

    // Blocks until n threads have called `wait` in this round. Panics with the unwrapped
    // PoisonError if a thread panicked while holding the barrier's internal lock.
    BarrierWaitResult wait() const;

private:
    Mutex<detail::BarrierState> lock_;
    Condvar cvar_;
    usize num_threads_;
};

}  // namespace kelp::std::sync

namespace kelp::core::fmt {
// "Barrier { .. }".
template <>
struct Debug<std::sync::Barrier> {
    static Result fmt(const std::sync::Barrier&, Formatter& f) { return f.pad("Barrier { .. }"); }
};
template <>
struct Debug<std::sync::BarrierWaitResult> {
    KELP_API static Result fmt(const std::sync::BarrierWaitResult& r, Formatter& f);
};
}  // namespace kelp::core::fmt
