// The errors of channel operations, with their texts (the display form is also the description).
#pragma once

#include <utility>

#include "core/src/fmt/fmt.h"

namespace kelp::std::sync::mpsc {

// `recv` on a channel that is empty and whose senders are all gone. "receiving on a closed
// channel"; debug "RecvError".
struct RecvError {
    friend constexpr bool operator==(RecvError, RecvError) = default;
    KELP_API ::kelp::str description() const;
};

// "receiving on an empty channel" / "receiving on a closed channel"; debug "Empty" /
// "Disconnected".
enum class TryRecvError : u8 { Empty, Disconnected };

// "timed out waiting on channel" / "channel is empty and sending half is closed"; debug
// "Timeout" / "Disconnected".
enum class RecvTimeoutError : u8 { Timeout, Disconnected };

// A RecvError is the Disconnected case.
constexpr RecvTimeoutError to_recv_timeout_error(RecvError) { return RecvTimeoutError::Disconnected; }

KELP_API ::kelp::str description(TryRecvError e);
KELP_API ::kelp::str description(RecvTimeoutError e);

// `send` to a channel whose receiver is gone; the message comes back. "sending on a closed
// channel"; debug "SendError { .. }" (the message need not be printable).
template <class T>
class SendError {
public:
    explicit SendError(T value) : value_(::std::move(value)) {}
    const T& get_ref() const { return value_; }
    T into_inner() && { return ::std::move(value_); }
    ::kelp::str description() const { return "sending on a closed channel"; }

private:
    T value_;
};

// `try_send` that did not send; the message comes back. `Full`: "sending on a full channel";
// `Disconnected`: "sending on a closed channel". Debug "Full(..)" / "Disconnected(..)".
template <class T>
class TrySendError {
public:
    enum class Kind : u8 { Full, Disconnected };
    static TrySendError full(T value) { return TrySendError(Kind::Full, ::std::move(value)); }
    static TrySendError disconnected(T value) { return TrySendError(Kind::Disconnected, ::std::move(value)); }
    // Disconnected, from a SendError.
    TrySendError(SendError<T> e) : kind_(Kind::Disconnected), value_(::std::move(e).into_inner()) {}
    Kind kind() const { return kind_; }
    bool is_full() const { return kind_ == Kind::Full; }
    const T& get_ref() const { return value_; }
    T into_inner() && { return ::std::move(value_); }
    ::kelp::str description() const {
        return kind_ == Kind::Full ? ::kelp::str("sending on a full channel") : ::kelp::str("sending on a closed channel");
    }

private:
    TrySendError(Kind k, T value) : kind_(k), value_(::std::move(value)) {}
    Kind kind_;
    T value_;
};

}  // namespace kelp::std::sync::mpsc

namespace kelp::core::fmt {
template <>
struct Display<std::sync::mpsc::RecvError> {
    KELP_API static Result fmt(std::sync::mpsc::RecvError e, Formatter& f);
};
template <>
struct Debug<std::sync::mpsc::RecvError> {
    static Result fmt(std::sync::mpsc::RecvError, Formatter& f) { return f.write_str("RecvError"); }
};
template <>
struct Display<std::sync::mpsc::TryRecvError> {
    KELP_API static Result fmt(std::sync::mpsc::TryRecvError e, Formatter& f);
};
template <>
struct Debug<std::sync::mpsc::TryRecvError> {
    KELP_API static Result fmt(std::sync::mpsc::TryRecvError e, Formatter& f);
};
template <>
struct Display<std::sync::mpsc::RecvTimeoutError> {
    KELP_API static Result fmt(std::sync::mpsc::RecvTimeoutError e, Formatter& f);
};
template <>
struct Debug<std::sync::mpsc::RecvTimeoutError> {
    KELP_API static Result fmt(std::sync::mpsc::RecvTimeoutError e, Formatter& f);
};
template <class T>
struct Display<std::sync::mpsc::SendError<T>> {
    static Result fmt(const std::sync::mpsc::SendError<T>& e, Formatter& f) { return f.pad(e.description()); }
};
template <class T>
struct Debug<std::sync::mpsc::SendError<T>> {
    static Result fmt(const std::sync::mpsc::SendError<T>&, Formatter& f) { return f.write_str("SendError { .. }"); }
};
template <class T>
struct Display<std::sync::mpsc::TrySendError<T>> {
    static Result fmt(const std::sync::mpsc::TrySendError<T>& e, Formatter& f) { return f.pad(e.description()); }
};
template <class T>
struct Debug<std::sync::mpsc::TrySendError<T>> {
    static Result fmt(const std::sync::mpsc::TrySendError<T>& e, Formatter& f) {
        return f.write_str(e.is_full() ? ::kelp::str("Full(..)") : ::kelp::str("Disconnected(..)"));
    }
};
}  // namespace kelp::core::fmt
