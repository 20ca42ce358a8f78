// Starting threads: `Builder` (name, stack size), `spawn`, and `JoinHandle`, through which the
// spawning side waits for a thread and takes its result: the function's value, or the payload
// of the panic that ended it.
#pragma once

#include <type_traits>
#include <utility>

#include "core/src/meta/meta.h"
#include "std/src/panicking/panicking.h"
#include "std/src/sys/unix/thread.h"
#include "std/src/thread/handle.h"

namespace kelp::std::thread {

// What `join` gives: the thread function's value (Unit for void), or its panic's payload.
template <class T>
using Result = ::kelp::Result<T, Box<Any>>;

namespace detail {

// The cell shared by a JoinHandle and its thread, in which the thread leaves its result.
template <class T>
struct Packet {
    // Written once by the thread before it ends, read by `join` after the thread has ended.
    mutable Option<Result<T>> result;
};

// What a spawn hands the non-template part: the handle and the platform thread.
struct Spawned {
    Thread thread;
    sys::unix::thread::Thread native;
};

// Creates the handle (with `name`) and starts the platform thread with a stack of `stack_size`
// bytes, or `min_stack()`. On the new thread, before `main`: the platform thread name, the output
// capture of the spawning thread, and the thread information (guard range and handle).
KELP_API io::Result<Spawned> spawn_inner(Option<String> name, Option<usize> stack_size, BoxFn<void()> main);

template <class F>
using Value = panicking::detail::TryValue<::kelp::core::meta::call_result<::std::decay_t<F>&>>;

}  // namespace detail

template <class T>
class JoinHandle;

// Settings of a thread to spawn. Setters consume the builder and return it.
class Builder {
public:
    Builder() = default;
    // Replaces the name (the old one is dropped).
    Builder name(String name) && {
        name_ = ::std::move(name);
        return ::std::move(*this);
    }
    Builder stack_size(usize size) && {
        stack_size_ = size;
        return ::std::move(*this);
    }

    // Starts a thread running f(). The error is the platform's (the thread was not started and f
    // was dropped). Panics as `Thread::new_` for a name with a NUL.
    template <class F>
    io::Result<JoinHandle<detail::Value<F>>> spawn(F&& f) && {
        return ::std::move(*this).spawn_unchecked(::std::forward<F>(f));
    }
    // As `spawn`. C++ has no lifetimes to check: the caller makes sure that whatever f refers to
    // outlives the thread (or its join).
    template <class F>
    io::Result<JoinHandle<detail::Value<F>>> spawn_unchecked(F&& f) &&;

    const Option<String>& get_name() const { return name_; }
    Option<usize> get_stack_size() const { return stack_size_; }

private:
    Option<String> name_;
    Option<usize> stack_size_;
};

// Owns a spawned thread: `join` waits for it and gives its result; dropping the handle unjoined
// detaches the thread (its result is then dropped on that thread). Move-only.
template <class T>
class JoinHandle {
public:
    JoinHandle(JoinHandle&&) = default;
    JoinHandle(const JoinHandle&) = delete;
    JoinHandle& operator=(const JoinHandle&) = delete;
    ~JoinHandle() noexcept(false) = default;

    // Waits for the thread to end, then its value or the payload of its panic. Panics with
    // "failed to join thread: " and the error when the platform refuses.
    Result<T> join() && {
        if (native_.is_none()) core::panicking::panic("called `JoinHandle::join()` on a joined or moved-from handle");
        ::std::move(*native_).join();
        native_ = None;
        // The thread dropped its reference before it ended.
        return packet_.get_mut().unwrap().result.take().unwrap();
    }
    const Thread& thread() const { return thread_; }
    // The platform thread (none after join).
    Option<const sys::unix::thread::Thread&> as_inner() const { return native_.as_ref(); }
    sys::unix::thread::Thread into_inner() && { return ::std::move(native_).unwrap(); }

private:
    friend class Builder;
    JoinHandle(sys::unix::thread::Thread native, Thread thread, Arc<detail::Packet<T>> packet)
        : native_(::std::move(native)), thread_(::std::move(thread)), packet_(::std::move(packet)) {}
    Option<sys::unix::thread::Thread> native_;
    Thread thread_;
    Arc<detail::Packet<T>> packet_;
};

template <class F>
io::Result<JoinHandle<detail::Value<F>>> Builder::spawn_unchecked(F&& f) && {
    using T = detail::Value<F>;
    using Fn = ::std::decay_t<F>;
    Arc<detail::Packet<T>> mine = Arc<detail::Packet<T>>::make();
    BoxFn<void()> main = [f = Fn(::std::forward<F>(f)), packet = mine.clone()]() mutable {
        // f is moved in here so that its captures are dropped inside the catch boundary.
        Result<T> r = panicking::try_([&]() -> decltype(auto) {
            Fn local(::std::move(f));
            struct Call {
                Fn* f;
                Option<T> out;
            } call{&local, {}};
            __kelp_begin_short_backtrace(
                [](void* p) {
                    auto* c = static_cast<Call*>(p);
                    if constexpr (::std::is_void_v<::kelp::core::meta::call_result<Fn&>>) {
                        (*c->f)();
                        c->out = Unit{};
                    } else {
                        c->out = (*c->f)();
                    }
                },
                &call);
            return ::std::move(call.out).unwrap_unchecked();
        });
        packet->result.emplace(::std::move(r));
    };
    auto spawned = detail::spawn_inner(::std::move(name_), stack_size_, ::std::move(main));
    if (spawned.is_err()) return Err(::std::move(spawned).unwrap_err_unchecked());
    detail::Spawned s = ::std::move(spawned).unwrap_unchecked();
    return Ok(JoinHandle<T>(::std::move(s.native), ::std::move(s.thread), ::std::move(mine)));
}

// `Builder().spawn(f)`, panicking with "failed to spawn thread: " and the error when the thread
// cannot be started.
template <class F>
JoinHandle<detail::Value<F>> spawn(F&& f, Location loc = Location::caller()) {
    return Builder().spawn(::std::forward<F>(f)).expect("failed to spawn thread", loc);
}

}  // namespace kelp::std::thread

namespace kelp::core::fmt {
// Builder { name: Some("worker"), stack_size: None }
template <>
struct Debug<std::thread::Builder> {
    KELP_API static Result fmt(const std::thread::Builder& b, Formatter& f);
};
}  // namespace kelp::core::fmt
