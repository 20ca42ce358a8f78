// Thread handles: `Thread` (a shared handle naming, identifying and waking one thread), `ThreadId`,
// `current()` and the operations on the calling thread: parking, sleeping, yielding.
#pragma once

#include <compare>

#include "alloc/src/string/string.h"
#include "alloc/src/sync/arc.h"
#include "core/src/num/nonzero.h"
#include "core/src/time/duration.h"
#include "std/src/ffi/c_str.h"
#include "std/src/io/error.h"
#include "std/src/sys_common/thread_parker.h"

namespace kelp::std::thread {

using core::time::Duration;

// A process-wide unique, non-zero thread number. The first is 1; every new handle takes the next.
class ThreadId {
public:
    // Panics with "failed to generate unique thread ID: bitspace exhausted" when none is left.
    KELP_API static ThreadId new_();
    constexpr u64 as_u64() const { return id_; }
    friend constexpr bool operator==(ThreadId, ThreadId) = default;
    friend constexpr ::std::strong_ordering operator<=>(ThreadId, ThreadId) = default;

private:
    explicit constexpr ThreadId(u64 id) : id_(id) {}
    u64 id_;
};

namespace detail {
struct ThreadInner {
    Option<ffi::c_str::CString> name;
    ThreadId id;
    sys_common::thread_parker::Parker parker;
    ThreadInner(Option<ffi::c_str::CString> n, ThreadId i) : name(::std::move(n)), id(i) {}
};
}  // namespace detail

// Shared by the thread itself (through `current()`) and by whoever holds a clone. Move-only;
// `clone` gives another reference to the same thread.
class Thread {
public:
    // A new handle with a fresh id. Panics with "thread name may not contain interior null
    // bytes: " and the NulError when the name holds a NUL.
    KELP_API static Thread new_(Option<String> name, Location loc = Location::caller());

    Thread clone() const { return Thread(inner_.clone()); }
    ThreadId id() const { return inner_->id; }
    // The name without its NUL.
    Option<::kelp::str> name() const {
        if (inner_->name.is_none()) return None;
        ::std::span<const u8> b = inner_->name->as_bytes();
        return ::kelp::str::from_utf8_unchecked(reinterpret_cast<const char*>(b.data()), b.size());
    }
    Option<ffi::c_str::CStr> cname() const {
        if (inner_->name.is_none()) return None;
        return inner_->name->as_c_str();
    }
    // Leaves the thread's parking token and wakes it if it is parked.
    void unpark() const { inner_->parker.unpark(); }
    // The parker, for the thread's own use: only the thread itself may park on it.
    const sys_common::thread_parker::Parker& parker() const { return inner_->parker; }
    static bool ptr_eq(const Thread& a, const Thread& b) { return Arc<detail::ThreadInner>::ptr_eq(a.inner_, b.inner_); }

private:
    explicit Thread(Arc<detail::ThreadInner> inner) : inner_(::std::move(inner)) {}
    Arc<detail::ThreadInner> inner_;
};

// The calling thread's handle (the same one on every call). Panics with "use of
// std::thread::current() is not possible after the thread's local data has been destroyed".
KELP_API Thread current(Location loc = Location::caller());

// Blocks until the calling thread's token is there (left by `unpark`, maybe earlier), and
// consumes it. Spurious wake-ups never return.
KELP_API void park();
// As `park`, for at most `dur`; may also return early.
KELP_API void park_timeout(Duration dur);
KELP_API void park_timeout_ms(u32 ms);
// Sleeps at least `dur`; interrupting signals do not shorten it.
KELP_API void sleep(Duration dur);
KELP_API void sleep_ms(u32 ms);
KELP_API void yield_now();
// The number of processors online; NotFound "The number of hardware threads is not known for the
// target platform" when the system cannot tell, or the OS error.
KELP_API io::Result<core::num::NonZeroUsize> available_concurrency();

}  // namespace kelp::std::thread

namespace kelp::core::fmt {
// "ThreadId(1)".
template <>
struct Debug<std::thread::ThreadId> {
    KELP_API static Result fmt(const std::thread::ThreadId& id, Formatter& f);
};
// Thread { id: ThreadId(1), name: Some("main") }
template <>
struct Debug<std::thread::Thread> {
    KELP_API static Result fmt(const std::thread::Thread& t, Formatter& f);
};
}  // namespace kelp::core::fmt
