// Message channels between threads: `channel()` (unbounded; `Sender` never blocks) and
// `sync_channel(bound)` (bounded; `SyncSender` blocks while `bound` messages wait, and a bound of
// 0 makes every send a rendezvous with the receiver), both read through one `Receiver`.
//
// Messages from one sender arrive in the order sent, each exactly once. Receiving fails with
// Disconnected only when the channel is empty and every sender is gone; sending fails only when
// the receiver is gone (the message comes back in the error). Messages still queued when the
// receiver is dropped are dropped then (or, if sent after that, when the last sender goes).
// Message types need only move without panicking; their drops may panic.
#pragma once

#include <utility>

#include "alloc/src/sync/arc.h"
#include "core/src/iter/iter.h"
#include "core/src/mem/mem.h"
#include "std/src/sync/mpsc/errors.h"
#include "std/src/sync/mpsc/shared.h"
#include "std/src/sync/mpsc/sync.h"

namespace kelp::std::sync::mpsc {

namespace detail {
// Panics with "use of a moved-from {what}".
[[noreturn]] KELP_API void moved_from(::kelp::str what);
}  // namespace detail

template <class T>
class Receiver;
template <class T>
class Sender;
template <class T>
class SyncSender;

template <class T>
::std::pair<Sender<T>, Receiver<T>> channel();
template <class T>
::std::pair<SyncSender<T>, Receiver<T>> sync_channel(usize bound);

// The sending side of an unbounded channel. Move-only; `clone` makes another sender.
template <class T>
class Sender {
public:
    Sender(Sender&& o) noexcept : chan_(::std::move(o.chan_)), c_(::kelp::core::mem::replace(o.c_, nullptr)) {}
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() noexcept(false) {
        if (c_ != nullptr) c_->drop_sender();
    }
    Sender clone() const {
        chan()->add_sender();
        return Sender(chan_.clone());
    }
    // Never blocks. The error holds the message when the receiver is gone.
    Result<Unit, SendError<T>> send(T msg) const {
        Result<Unit, T> r = chan()->send(::std::move(msg));
        if (KELP_LIKELY(r.is_ok())) return Ok();
        return Err(SendError<T>(::std::move(r).unwrap_err_unchecked()));
    }

private:
    friend ::std::pair<Sender<T>, Receiver<T>> channel<T>();
    explicit Sender(Arc<shared::Channel<T>> c) : chan_(::std::move(c)), c_(chan_.get()) {}
    const shared::Channel<T>* chan() const {
        if (KELP_UNLIKELY(c_ == nullptr)) detail::moved_from("Sender");
        return c_;
    }
    Arc<shared::Channel<T>> chan_;
    const shared::Channel<T>* c_;
};

// The sending side of a bounded channel. Move-only; `clone` makes another sender.
template <class T>
class SyncSender {
public:
    SyncSender(SyncSender&& o) noexcept : chan_(::std::move(o.chan_)), c_(::kelp::core::mem::replace(o.c_, nullptr)) {}
    SyncSender(const SyncSender&) = delete;
    SyncSender& operator=(const SyncSender&) = delete;
    ~SyncSender() noexcept(false) {
        if (c_ != nullptr) c_->drop_sender();
    }
    SyncSender clone() const {
        chan()->add_sender();
        return SyncSender(chan_.clone());
    }
    // Blocks while the channel is full (bound 0: until the receiver has taken the message). The
    // error holds the message when the receiver is gone.
    Result<Unit, SendError<T>> send(T msg) const {
        Result<Unit, T> r = chan()->send(::std::move(msg));
        if (KELP_LIKELY(r.is_ok())) return Ok();
        return Err(SendError<T>(::std::move(r).unwrap_err_unchecked()));
    }
    // Never blocks: Full when the buffer is full (bound 0: when no receiver is waiting),
    // Disconnected when the receiver is gone.
    Result<Unit, TrySendError<T>> try_send(T msg) const { return chan()->try_send(::std::move(msg)); }

private:
    friend ::std::pair<SyncSender<T>, Receiver<T>> sync_channel<T>(usize);
    explicit SyncSender(Arc<sync::Channel<T>> c) : chan_(::std::move(c)), c_(chan_.get()) {}
    const sync::Channel<T>* chan() const {
        if (KELP_UNLIKELY(c_ == nullptr)) detail::moved_from("SyncSender");
        return c_;
    }
    Arc<sync::Channel<T>> chan_;
    const sync::Channel<T>* c_;
};

template <class T>
class Iter;
template <class T>
class TryIter;
template <class T>
class IntoIter;

// The receiving side of either kind of channel. Move-only.
template <class T>
class Receiver {
public:
    Receiver(Receiver&& o) noexcept
        : list_(::std::move(o.list_)), bounded_(::std::move(o.bounded_)), l_(::kelp::core::mem::replace(o.l_, nullptr)),
          b_(::kelp::core::mem::replace(o.b_, nullptr)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() noexcept(false) {
        if (l_ != nullptr) l_->drop_receiver();
        if (b_ != nullptr) b_->drop_receiver();
    }

    // Waits for a message; RecvError once the channel is empty and every sender is gone.
    Result<T, RecvError> recv() const {
        auto r = recv_until(None);
        if (KELP_LIKELY(r.is_ok())) return Ok(::std::move(r).unwrap_unchecked());
        return Err(RecvError{});
    }
    // Never blocks: Empty while no message is there, Disconnected when also every sender is gone.
    Result<T, TryRecvError> try_recv() const {
        auto r = recv_until(Some(time::Instant::from_inner(sys::unix::time::Instant{})));
        if (KELP_LIKELY(r.is_ok())) return Ok(::std::move(r).unwrap_unchecked());
        return Err(r.error() == RecvTimeoutError::Timeout ? TryRecvError::Empty : TryRecvError::Disconnected);
    }
    // Waits at most `timeout` (one too long to express waits without limit).
    Result<T, RecvTimeoutError> recv_timeout(Duration timeout) const {
        Option<time::Instant> deadline = time::Instant::now().checked_add(timeout);
        if (deadline.is_none()) return recv().map_err([](RecvError e) { return to_recv_timeout_error(e); });
        return recv_deadline(*deadline);
    }
    // Waits until the monotonic clock reaches `deadline`.
    Result<T, RecvTimeoutError> recv_deadline(time::Instant deadline) const { return recv_until(Some(deadline)); }

    // Messages as they come, until every sender is gone: `for (T m : rx.iter())`.
    Iter<T> iter() const { return Iter<T>(this); }
    // The messages there now, without waiting.
    TryIter<T> try_iter() const { return TryIter<T>(this); }
    // As `iter`, owning the receiver.
    IntoIter<T> into_iter() && { return IntoIter<T>(::std::move(*this)); }

private:
    friend ::std::pair<Sender<T>, Receiver<T>> channel<T>();
    friend ::std::pair<SyncSender<T>, Receiver<T>> sync_channel<T>(usize);
    explicit Receiver(Arc<shared::Channel<T>> c) : list_(::std::move(c)), l_(list_->get()) {}
    explicit Receiver(Arc<sync::Channel<T>> c) : bounded_(::std::move(c)), b_(bounded_->get()) {}

    Result<T, RecvTimeoutError> recv_until(Option<time::Instant> deadline) const {
        if (l_ != nullptr) return l_->recv(deadline);
        if (KELP_UNLIKELY(b_ == nullptr)) detail::moved_from("Receiver");
        auto r = b_->recv(deadline);
        if (r.is_ok()) return Ok(::std::move(r).unwrap_unchecked());
        return Err(r.error() == sync::Failure::Empty ? RecvTimeoutError::Timeout : RecvTimeoutError::Disconnected);
    }

    // One of the two, for the receiver's lifetime; the raw pointers are null once moved from.
    Option<Arc<shared::Channel<T>>> list_;
    Option<Arc<sync::Channel<T>>> bounded_;
    const shared::Channel<T>* l_ = nullptr;
    const sync::Channel<T>* b_ = nullptr;
};

// Blocking iteration: `next()` waits and gives none once every sender is gone.
template <class T>
class Iter : public core::iter::RangeFor<Iter<T>> {
public:
    explicit Iter(const Receiver<T>* rx) : rx_(rx) {}
    Option<T> next() { return rx_->recv().ok(); }

private:
    const Receiver<T>* rx_;
};

// Non-blocking iteration over what is there now.
template <class T>
class TryIter : public core::iter::RangeFor<TryIter<T>> {
public:
    explicit TryIter(const Receiver<T>* rx) : rx_(rx) {}
    Option<T> next() { return rx_->try_recv().ok(); }

private:
    const Receiver<T>* rx_;
};

// Blocking iteration that owns the receiver.
template <class T>
class IntoIter : public core::iter::RangeFor<IntoIter<T>> {
public:
    explicit IntoIter(Receiver<T> rx) : rx_(::std::move(rx)) {}
    Option<T> next() { return rx_.recv().ok(); }

private:
    Receiver<T> rx_;
};

// A new unbounded channel.
template <class T>
::std::pair<Sender<T>, Receiver<T>> channel() {
    Arc<shared::Channel<T>> c = Arc<shared::Channel<T>>::make();
    Arc<shared::Channel<T>> other = c.clone();
    return {Sender<T>(::std::move(c)), Receiver<T>(::std::move(other))};
}

// A new channel holding at most `bound` messages; 0 makes each send a rendezvous.
template <class T>
::std::pair<SyncSender<T>, Receiver<T>> sync_channel(usize bound) {
    Arc<sync::Channel<T>> c = Arc<sync::Channel<T>>::make(bound);
    Arc<sync::Channel<T>> other = c.clone();
    return {SyncSender<T>(::std::move(c)), Receiver<T>(::std::move(other))};
}

}  // namespace kelp::std::sync::mpsc

namespace kelp::core::fmt {
template <class T>
struct Debug<std::sync::mpsc::Sender<T>> {
    static Result fmt(const std::sync::mpsc::Sender<T>&, Formatter& f) { return f.write_str("Sender { .. }"); }
};
template <class T>
struct Debug<std::sync::mpsc::SyncSender<T>> {
    static Result fmt(const std::sync::mpsc::SyncSender<T>&, Formatter& f) { return f.write_str("SyncSender { .. }"); }
};
template <class T>
struct Debug<std::sync::mpsc::Receiver<T>> {
    static Result fmt(const std::sync::mpsc::Receiver<T>&, Formatter& f) { return f.write_str("Receiver { .. }"); }
};
}  // namespace kelp::core::fmt
