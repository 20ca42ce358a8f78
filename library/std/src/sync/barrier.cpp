/*
 * Counts arrivals under one mutex; the thread that completes the count resets it, advances the
 * generation, wakes the sleepers and is the round's leader.
 */
#include "std/src/sync/barrier.h"

namespace kelp::std::sync {

Barrier::Barrier(usize n) : lock_(detail::BarrierState{0, 0}), num_threads_(n) {}

BarrierWaitResult Barrier::wait() const {
    MutexGuard<detail::BarrierState> lock = lock_.lock().unwrap();
    usize local_gen = lock->generation_id;
    lock->count += 1;
    // With three threads, counts 1 and 2 sleep and the third falls through to lead.
    if (lock->count < num_threads_) {
        lock = cvar_
                   .wait_while(::std::move(lock),
                               [&](detail::BarrierState& s) {
                                   // The generation test frees the sleepers: the count is already
                                   // back to 0 when they wake, so the count alone would hold them.
                                   return local_gen == s.generation_id && s.count < num_threads_;
                               })
                   .unwrap();
        return BarrierWaitResult(false);
    }
    lock->count = 0;
    lock->generation_id += 1;
    cvar_.notify_all();
    return BarrierWaitResult(true);
}

}  // namespace kelp::std::sync

namespace kelp::core::fmt {

Result Debug<std::sync::BarrierWaitResult>::fmt(const std::sync::BarrierWaitResult& r, Formatter& f) {
    return DebugStruct(f, "BarrierWaitResult").field("is_leader", r.is_leader()).finish();
}

}  // namespace kelp::core::fmt
