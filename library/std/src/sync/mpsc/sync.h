// The bounded flavour: a ring buffer of `bound` messages under one lock, with the senders that
// wait for room queued in `sync::Queue`. With a bound of 0 a send is a rendezvous: the message is
// handed over (through a buffer of one) and the sender waits until the receiver has taken it.
#pragma once

#include <utility>

#include "alloc/src/vec/vec.h"
#include "core/src/ptr/ptr.h"
#include "std/src/sync/mpsc/errors.h"
#include "std/src/sync/mpsc/sync_queue.h"
#include "std/src/sys/unix/mutex.h"

namespace kelp::std::sync::mpsc::sync {

namespace detail {
// The channel's lock, released and taken again around waits.
class Locked {
public:
    explicit Locked(sys::unix::mutex::Mutex& m) : m_(&m) { m_->lock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    ~Locked() {
        if (held_) m_->unlock();
    }
    void unlock() {
        held_ = false;
        m_->unlock();
    }
    void relock() {
        m_->lock();
        held_ = true;
    }
    bool held() const { return held_; }

private:
    sys::unix::mutex::Mutex* m_;
    bool held_ = true;
};
}  // namespace detail

template <class T>
class Channel {
public:
    explicit Channel(usize bound) : bound_(bound) {
        usize slots = bound == 0 ? 1 : bound;
        buf_.reserve(slots);
        for (usize i = 0; i < slots; ++i) buf_.push(Option<T>());
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    ~Channel() noexcept(false) = default;

    // Blocks while the buffer is full; for a bound of 0, until the receiver has taken the message.
    // Gives the message back when the receiver is gone (also when it leaves while a rendezvous
    // message waits).
    Result<Unit, T> send(T msg) const {
        core::ptr::assert_moves_without_panic<T>();
        detail::Locked g(lock_);
        if (rx_gone_) return Result<Unit, T>::from_err(::std::move(msg));
        while (size_ == buf_.len()) {
            wait_for_room(g);
            if (rx_gone_) return Result<Unit, T>::from_err(::std::move(msg));
        }
        push_back(::std::move(msg));
        Option<blocking::SignalToken> receiver = blocked_receiver_.take();
        if (bound_ != 0) {
            g.unlock();
            if (receiver) (void)receiver->signal();
            return Ok();
        }
        // The rendezvous: wait until the receiver takes it (or leaves, and hands it back).
        bool pending = true;
        auto [wait, signal] = blocking::tokens();
        blocked_sender_ = ::std::move(signal);
        pending_ = &pending;
        struct Leave {
            const Channel* c;
            detail::Locked* g;
            bool* pending;
            Option<T>* back;
            // On every way out (also unwinding), under the lock: if the message was not taken,
            // stop being the blocked sender, and take it back if the receiver has left.
            ~Leave() noexcept(false) {
                if (!g->held()) g->relock();
                if (c->pending_ != pending) return;
                c->pending_ = nullptr;
                c->blocked_sender_ = None;
                if (c->rx_gone_) *back = c->pop_front();
            }
        };
        Option<T> back;
        {
            Leave leave{this, &g, &pending, &back};
            g.unlock();
            if (receiver) (void)receiver->signal();
            wait.wait();
        }
        if (back.is_some()) return Result<Unit, T>::from_err(::std::move(*back));
        return Ok();
    }

    // Full: the buffer is full (bound 0: no receiver is waiting); Disconnected: the receiver is
    // gone. The message comes back either way.
    Result<Unit, TrySendError<T>> try_send(T msg) const {
        detail::Locked g(lock_);
        if (rx_gone_) return Err(TrySendError<T>::disconnected(::std::move(msg)));
        bool room = bound_ == 0 ? (size_ == 0 && blocked_receiver_.is_some()) : size_ < bound_;
        if (!room) return Err(TrySendError<T>::full(::std::move(msg)));
        push_back(::std::move(msg));
        Option<blocking::SignalToken> receiver = blocked_receiver_.take();
        g.unlock();
        if (receiver) (void)receiver->signal();
        return Ok();
    }

    // The next message, waiting until one comes, every sender is gone, or the deadline passes
    // (an absent deadline waits for ever; one in the past does not wait).
    Result<T, Failure> recv(Option<time::Instant> deadline) const {
        detail::Locked g(lock_);
        bool waited_out = false;
        for (;;) {
            if (size_ != 0) {
                T msg = pop_front().unwrap_unchecked();
                // A rendezvous sender waits for exactly this; and there is room for the next one.
                Option<blocking::SignalToken> sender = blocked_sender_.take();
                pending_ = nullptr;
                Option<blocking::SignalToken> next = queue_.dequeue();
                g.unlock();
                if (sender) (void)sender->signal();
                if (next) (void)next->signal();
                return Result<T, Failure>::from_ok(::std::move(msg));
            }
            if (senders_ == 0) return Result<T, Failure>::from_err(Failure::Disconnected);
            if (waited_out || (deadline.is_some() && time::Instant::now() >= *deadline))
                return Result<T, Failure>::from_err(Failure::Empty);
            // A rendezvous sender may be queued behind the slot only if the slot is full; with
            // the slot empty, wake one so that it can hand its message over.
            Option<blocking::SignalToken> next = bound_ == 0 ? queue_.dequeue() : Option<blocking::SignalToken>();
            auto [wait, signal] = blocking::tokens();
            blocked_receiver_ = ::std::move(signal);
            struct Leave {
                const Channel* c;
                detail::Locked* g;
                const blocking::WaitToken* mine;
                ~Leave() noexcept(false) {
                    if (!g->held()) g->relock();
                    if (c->blocked_receiver_.is_some() && c->blocked_receiver_->same_pair(*mine))
                        c->blocked_receiver_ = None;
                }
            };
            {
                Leave leave{this, &g, &wait};
                g.unlock();
                if (next) (void)next->signal();
                bool woken = true;
                if (deadline.is_some())
                    woken = wait.wait_max_until(*deadline);
                else
                    wait.wait();
                // After a time-out, look once more: a message may have come meanwhile.
                waited_out = !woken;
            }
        }
    }

    void add_sender() const {
        detail::Locked g(lock_);
        senders_ += 1;
    }
    void drop_sender() const {
        detail::Locked g(lock_);
        if (--senders_ != 0) return;
        Option<blocking::SignalToken> receiver = blocked_receiver_.take();
        g.unlock();
        if (receiver) (void)receiver->signal();
    }
    // The receiver leaves: later sends fail, waiting senders are woken (a rendezvous sender gets
    // its message back), and the buffered messages are dropped here, outside the lock.
    void drop_receiver() const {
        Vec<T> dropped;
        Vec<blocking::SignalToken> wake;
        {
            detail::Locked g(lock_);
            rx_gone_ = true;
            if (blocked_sender_.is_some()) {
                // A rendezvous message: its sender takes it back.
                wake.push(blocked_sender_.take().unwrap_unchecked());
            } else {
                while (size_ != 0) dropped.push(pop_front().unwrap_unchecked());
            }
            while (Option<blocking::SignalToken> t = queue_.dequeue()) wake.push(::std::move(*t));
        }
        for (usize i = 0; i < wake.len(); ++i) (void)wake[i].signal();
    }

private:
    void wait_for_room(detail::Locked& g) const {
        Node node;
        blocking::WaitToken wait = queue_.enqueue(&node);
        struct Unlink {
            const Channel* c;
            detail::Locked* g;
            Node* node;
            // The node lives in this frame: it leaves the queue, under the lock, on every way out.
            ~Unlink() noexcept(false) {
                if (!g->held()) g->relock();
                (void)c->queue_.remove(node);
            }
        } unlink{this, &g, &node};
        g.unlock();
        wait.wait();
    }
    void push_back(T msg) const {
        usize at = (start_ + size_) % buf_.len();
        buf_[at].emplace(::std::move(msg));
        size_ += 1;
    }
    Option<T> pop_front() const {
        Option<T> out = buf_[start_].take();
        start_ = (start_ + 1) % buf_.len();
        size_ -= 1;
        return out;
    }

    usize bound_;
    mutable sys::unix::mutex::Mutex lock_;
    // Everything below is guarded by lock_.
    mutable Vec<Option<T>> buf_;
    mutable usize start_ = 0;
    mutable usize size_ = 0;
    mutable usize senders_ = 1;
    mutable bool rx_gone_ = false;
    mutable Queue queue_;
    mutable Option<blocking::SignalToken> blocked_receiver_;
    // Bound 0: the sender whose message is in the buffer, and the mark of its frame (null once
    // the message is taken).
    mutable Option<blocking::SignalToken> blocked_sender_;
    mutable bool* pending_ = nullptr;
};

}  // namespace kelp::std::sync::mpsc::sync
