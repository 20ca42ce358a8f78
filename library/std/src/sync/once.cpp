#include "std/src/sync/once.h"

#include "core/src/sync/atomic.h"
#include "std/src/panicking/panicking.h"
#include "std/src/thread/handle.h"

namespace kelp::std::sync {

namespace {

constexpr usize POISONED = Once::POISONED;
constexpr usize RUNNING = Once::RUNNING;
constexpr usize STATE_MASK = Once::STATE_MASK;

// A thread waiting for the initialiser, on that thread's own stack. The low two bits of its
// address carry the state in the queue word.
struct Waiter {
    Option<thread::Thread> thread;
    core::sync::atomic::Atomic<bool> signaled{false};
    Waiter* next;
};
static_assert(alignof(Waiter) > STATE_MASK);

void wake(Waiter* node) {
    // The waiter may return, and its node vanish, as soon as `signaled` is set: take the
    // handle out first.
    thread::Thread t = node->thread.take().unwrap();
    node->signaled.store(true, core::sync::atomic::Ordering::Release);
    t.unpark();
}

// Held by the thread running the initialiser: on release it stores the final state and wakes
// every waiter, also while unwinding from a panicking initialiser (then the state is POISONED).
struct WaiterQueue {
    core::sync::atomic::Atomic<usize>* state_and_queue;
    usize set_state_on_drop_to;

    ~WaiterQueue() noexcept(false) {
        // Acquire-release: the initialiser's writes become visible to whoever reads COMPLETE, and
        // the waiters' nodes (pushed with release) become visible to us.
        usize old = state_and_queue->exchange(set_state_on_drop_to, core::sync::atomic::Ordering::AcqRel);
        KELP_ASSERT_EQ(old & STATE_MASK, RUNNING);
        Waiter* node = reinterpret_cast<Waiter*>(old & ~STATE_MASK);
        while (node != nullptr) {
            // Read before waking, for the same reason.
            Waiter* next = node->next;
            wake(node);
            node = next;
        }
    }
};

void wait(core::sync::atomic::Atomic<usize>& state_and_queue, usize current) {
    for (;;) {
        if ((current & STATE_MASK) != RUNNING) return;
        Waiter node;
        node.thread = thread::current();
        node.next = reinterpret_cast<Waiter*>(current & ~STATE_MASK);
        usize me = reinterpret_cast<usize>(&node) | RUNNING;
        // Release on success, so that the waker sees the node's fields; acquire on failure, as
        // the value found may be another waiter's node that we link to next.
        if (!state_and_queue.compare_exchange_weak(current, me, core::sync::atomic::Ordering::AcqRel,
                                                   core::sync::atomic::Ordering::Acquire))
            continue;
        // Spurious wake-ups (and tokens left by earlier unparks) loop.
        while (!node.signaled.load(core::sync::atomic::Ordering::Acquire)) thread::park();
        return;
    }
}

}  // namespace

void OnceState::poison() const { set_state_on_drop_to_.set(POISONED); }

void Once::call_inner(bool ignore_poisoning, void (*init)(void*, const OnceState&), void* data) {
    usize state = state_and_queue_.load(core::sync::atomic::Ordering::Acquire);
    for (;;) {
        switch (state) {
            case Once::COMPLETE: return;
            case POISONED:
                if (!ignore_poisoning) panicking::begin_panic("Once instance has previously been poisoned");
                [[fallthrough]];
            case Once::INCOMPLETE: {
                if (!state_and_queue_.compare_exchange_weak(state, RUNNING, core::sync::atomic::Ordering::Acquire,
                                                            core::sync::atomic::Ordering::Acquire))
                    continue;
                WaiterQueue queue{&state_and_queue_, POISONED};
                OnceState once_state(state == POISONED, Once::COMPLETE);
                init(data, once_state);
                queue.set_state_on_drop_to = once_state.set_state_on_drop_to_.get();
                return;
            }
            default:
                if ((state & STATE_MASK) != RUNNING)
                    core::panicking::panic("assertion failed: state_and_queue & STATE_MASK == RUNNING");
                wait(state_and_queue_, state);
                state = state_and_queue_.load(core::sync::atomic::Ordering::Acquire);
        }
    }
}

}  // namespace kelp::std::sync

namespace kelp::core::fmt {

Result Debug<std::sync::OnceState>::fmt(const std::sync::OnceState& s, Formatter& f) {
    return DebugStruct(f, "OnceState")
        .field("poisoned", s.poisoned_)
        .field("set_state_on_drop_to", s.set_state_on_drop_to_)
        .finish();
}

}  // namespace kelp::core::fmt
