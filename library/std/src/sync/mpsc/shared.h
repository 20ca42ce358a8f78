// The unbounded flavour: a list of blocks of message slots. Senders claim a slot by advancing
// the tail index, so they never wait for each other beyond that step; the one receiver reads the
// slots in order and frees each block behind it. A receiver that finds the channel empty leaves a
// signal token and sleeps; the sender that adds the next message wakes it.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "alloc/src/boxed/boxed.h"
#include "core/src/hint/hint.h"
#include "core/src/mem/mem.h"
#include "core/src/ptr/ptr.h"
#include "core/src/sync/atomic.h"
#include "std/src/sync/mpsc/blocking.h"
#include "std/src/sync/mpsc/errors.h"

namespace kelp::std::sync::mpsc::shared {

namespace detail {
// One step of waiting for another thread to finish what it has begun: spin at first, then yield.
KELP_API void snooze(u32& step);
}  // namespace detail

// Positions count slots; the last position of every lap marks the block boundary and holds no
// slot, so a block has LAP - 1 slots.
inline constexpr usize LAP = 32;
inline constexpr usize BLOCK_CAP = LAP - 1;

template <class T>
class Channel {
    struct Slot {
        core::sync::atomic::Atomic<bool> written{false};
        alignas(T) unsigned char msg[sizeof(T)];
        T* ptr() { return ::std::launder(reinterpret_cast<T*>(msg)); }
    };
    struct Block {
        core::sync::atomic::Atomic<Block*> next{nullptr};
        Slot slots[BLOCK_CAP];
    };

public:
    Channel() {
        Block* first = new_block();
        tail_block_.store(first, core::sync::atomic::Ordering::Relaxed);
        head_block_ = first;
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    // Runs when the last sender and the receiver are gone: drops what was sent after the
    // receiver left (the receiver drops the rest), then the blocks.
    ~Channel() noexcept(false) { drop_rest(); }

    // Adds the message, or gives it back when the receiver is gone.
    Result<Unit, T> send(T msg) const {
        core::ptr::assert_moves_without_panic<T>();
        if (KELP_UNLIKELY(rx_gone_.load(core::sync::atomic::Ordering::Acquire))) return Result<Unit, T>::from_err(::std::move(msg));
        push(::std::move(msg));
        wake_receiver();
        return Ok();
    }
    // The oldest message, or none while the channel is empty. Receiver only.
    Option<T> try_pop() const {
        usize head = head_index_;
        // The tail is read again only when the receiver has caught up with what it last saw, so
        // that it rarely touches the line the senders are fighting over.
        if (head == seen_tail_) {
            seen_tail_ = tail_index_.load(core::sync::atomic::Ordering::SeqCst);
            if (head == seen_tail_) return None;
        }
        Block* block = head_block_;
        Slot& slot = block->slots[head % LAP];
        // Claimed by a sender that may still be writing it.
        u32 step = 0;
        while (!slot.written.load(core::sync::atomic::Ordering::Acquire)) detail::snooze(step);
        // The bookkeeping moves first: should T's destructor panic later, the slot is not read again.
        head += 1;
        if (head % LAP == BLOCK_CAP) {
            Block* next;
            step = 0;
            while ((next = block->next.load(core::sync::atomic::Ordering::Acquire)) == nullptr) detail::snooze(step);
            head_block_ = next;
            head += 1;
            // The boundary position is not a message: never stop on it.
            if (seen_tail_ < head) seen_tail_ = head;
        }
        head_index_ = head;
        Option<T> out(::std::move(*slot.ptr()));
        slot.ptr()->~T();
        if (head_block_ != block) free_block(block);
        return out;
    }
    bool is_empty() const { return head_index_ == tail_index_.load(core::sync::atomic::Ordering::SeqCst); }

    // Receiver side: the next message, waiting until one comes, every sender is gone, or the
    // deadline passes.
    Result<T, RecvTimeoutError> recv(Option<time::Instant> deadline) const {
        for (;;) {
            if (Option<T> m = try_pop()) return Ok(::std::move(*m));
            if (senders_.load(core::sync::atomic::Ordering::SeqCst) == 0) {
                // A message sent just before the last sender left.
                if (Option<T> m = try_pop()) return Ok(::std::move(*m));
                return Err(RecvTimeoutError::Disconnected);
            }
            if (deadline.is_some() && time::Instant::now() >= *deadline) return Err(RecvTimeoutError::Timeout);
            // A message often follows within moments: look again a few times before sleeping.
            u32 step = 0;
            while (step < 6 && is_empty() && senders_.load(core::sync::atomic::Ordering::Relaxed) != 0) detail::snooze(step);
            if (!is_empty()) continue;
            auto [wait, signal] = blocking::tokens();
            blocking::SignalToken* mine = Box<blocking::SignalToken>::new_(::std::move(signal)).into_raw();
            // Published before the last look at the queue, and read by senders after they add a
            // message (both sequentially consistent): either we see the message or they see us.
            to_wake_.store(mine, core::sync::atomic::Ordering::SeqCst);
            if (!is_empty() || senders_.load(core::sync::atomic::Ordering::SeqCst) == 0) {
                take_back_token();
                continue;
            }
            bool woken = true;
            if (deadline.is_some())
                woken = wait.wait_max_until(*deadline);
            else
                wait.wait();
            if (!woken) {
                take_back_token();
                // A message may have arrived just after the time ran out.
                if (Option<T> m = try_pop()) return Ok(::std::move(*m));
                if (senders_.load(core::sync::atomic::Ordering::SeqCst) == 0) return Err(RecvTimeoutError::Disconnected);
                return Err(RecvTimeoutError::Timeout);
            }
        }
    }

    void add_sender() const {
        // Relaxed: the new sender is made from an existing one, which keeps the count above 0.
        if (senders_.fetch_add(1, core::sync::atomic::Ordering::Relaxed) > (static_cast<usize>(-1) >> 1)) ::kelp::alloc::sync::detail::count_overflow();
    }
    void drop_sender() const {
        if (senders_.fetch_sub(1, core::sync::atomic::Ordering::SeqCst) == 1) wake_receiver();
    }
    // The receiver leaves: later sends fail, and what was sent is dropped now.
    void drop_receiver() const {
        rx_gone_.store(true, core::sync::atomic::Ordering::SeqCst);
        drain();
    }

private:
    static Block* new_block() {
        Block* b = ::kelp::alloc::boxed::detail::allocate_one<Block>();
        ::new (b) Block();
        return b;
    }
    static void free_block(Block* b) {
        b->~Block();
        __kelp_dealloc(reinterpret_cast<u8*>(b), sizeof(Block), alignof(Block));
    }

    void push(T msg) const {
        u32 step = 0;
        usize tail = tail_index_.load(core::sync::atomic::Ordering::Acquire);
        Block* block = tail_block_.load(core::sync::atomic::Ordering::Acquire);
        Block* next_block = nullptr;
        u32 backoff = 0;
        for (;;) {
            usize offset = tail % LAP;
            if (offset == BLOCK_CAP) {
                // Another sender has taken the block's last slot and is installing the next block.
                detail::snooze(step);
                tail = tail_index_.load(core::sync::atomic::Ordering::Acquire);
                block = tail_block_.load(core::sync::atomic::Ordering::Acquire);
                continue;
            }
            // About to take the last slot: have the next block ready, outside the critical step.
            if (offset + 1 == BLOCK_CAP && next_block == nullptr) next_block = new_block();
            if (tail_index_.compare_exchange_weak(tail, tail + 1, core::sync::atomic::Ordering::SeqCst,
                                                  core::sync::atomic::Ordering::Acquire)) {
                if (offset + 1 == BLOCK_CAP) {
                    // The block pointer first: a sender that reads the new index finds the new block.
                    tail_block_.store(next_block, core::sync::atomic::Ordering::Release);
                    tail_index_.store(tail + 2, core::sync::atomic::Ordering::Release);
                    block->next.store(next_block, core::sync::atomic::Ordering::Release);
                    next_block = nullptr;
                }
                Slot& slot = block->slots[offset];
                ::new (static_cast<void*>(slot.msg)) T(::std::move(msg));
                slot.written.store(true, core::sync::atomic::Ordering::Release);
                if (next_block != nullptr) free_block(next_block);
                return;
            }
            // `tail` holds the index found; the block read after it is at least as new.
            block = tail_block_.load(core::sync::atomic::Ordering::Acquire);
            // Lost to another sender: back off a little more each time, so that the senders
            // stop taking the line from each other.
            for (u32 i = 0; i < (1u << backoff); ++i) core::hint::spin_loop();
            if (backoff < 6) ++backoff;
        }
    }
    void wake_receiver() const {
        if (to_wake_.load(core::sync::atomic::Ordering::SeqCst) == nullptr) return;
        if (blocking::SignalToken* t = to_wake_.exchange(nullptr, core::sync::atomic::Ordering::AcqRel)) {
            Box<blocking::SignalToken> token = Box<blocking::SignalToken>::from_raw(t);
            (void)token->signal();
        }
    }
    // A sender that took the token instead will signal it; the stray wake-up only makes one
    // later park return early.
    void take_back_token() const {
        if (blocking::SignalToken* t = to_wake_.exchange(nullptr, core::sync::atomic::Ordering::AcqRel))
            Box<blocking::SignalToken>::from_raw(t);
    }
    // Drops every message the receiver can still see. A panicking drop leaves the rest to be
    // dropped as it unwinds.
    void drain() const {
        struct Rest {
            const Channel* c;
            bool armed = true;
            ~Rest() noexcept(false) {
                if (armed) c->drain();
            }
        };
        while (Option<T> m = try_pop()) {
            Rest rest{this};
            m = None;
            rest.armed = false;
        }
    }
    // The final clean-up: every written slot left between head and tail, then the blocks.
    void drop_rest() {
        struct Rest {
            Channel* c;
            bool armed = true;
            ~Rest() noexcept(false) {
                if (armed) c->drop_rest();
            }
        };
        usize tail = tail_index_.load(core::sync::atomic::Ordering::Relaxed);
        while (head_index_ != tail) {
            usize head = head_index_;
            Block* block = head_block_;
            if (head % LAP == BLOCK_CAP) {
                head_block_ = block->next.load(core::sync::atomic::Ordering::Relaxed);
                head_index_ = head + 1;
                free_block(block);
                continue;
            }
            head_index_ = head + 1;
            Rest rest{this};
            block->slots[head % LAP].ptr()->~T();
            rest.armed = false;
        }
        if (Block* b = ::kelp::core::mem::replace(head_block_, nullptr)) free_block(b);
        take_back_token();
    }

    // Senders' side.
    alignas(64) mutable core::sync::atomic::Atomic<usize> tail_index_{0};
    mutable core::sync::atomic::Atomic<Block*> tail_block_{nullptr};
    // The receiver's side (only the receiver, then the final clean-up, touch these).
    alignas(64) mutable usize head_index_ = 0;
    mutable usize seen_tail_ = 0;
    mutable Block* head_block_ = nullptr;
    // Meeting point of the two.
    alignas(64) mutable core::sync::atomic::Atomic<blocking::SignalToken*> to_wake_{nullptr};
    mutable core::sync::atomic::Atomic<usize> senders_{1};
    mutable core::sync::atomic::Atomic<bool> rx_gone_{false};
};

}  // namespace kelp::std::sync::mpsc::shared
