// Platform threads: creation with a stack size, naming, sleeping, joining and detaching.
#pragma once

#include <pthread.h>

#include <utility>

#include "alloc/src/boxed/box_fn.h"
#include "core/src/mem/mem.h"
#include "core/src/time/duration.h"
#include "std/src/ffi/c_str.h"
#include "std/src/io/error.h"

namespace kelp::std::sys::unix::thread {

using core::time::Duration;

// The stack size of a thread spawned without one, when KELP_MIN_STACK does not say otherwise.
inline constexpr usize DEFAULT_MIN_STACK_SIZE = 2 * 1024 * 1024;

// A running (or finished, unjoined) platform thread. Move-only; dropping it without `join`
// detaches it.
class Thread {
public:
    // Starts a thread that runs `main` on a stack of at least `stack` bytes (at least the C
    // library's minimum, rounded up to whole pages if the C library asks for that). On failure
    // `main` is dropped unrun and the error returned: the OS error of pthread_create, or
    // InvalidInput "stack size too large" when the size cannot be rounded. Failures of the
    // attribute calls are equality-assertion panics.
    KELP_API static io::Result<Thread> new_(usize stack, BoxFn<void()> main);

    Thread(Thread&& o) noexcept : id_(o.id_), joinable_(::kelp::core::mem::replace(o.joinable_, false)) {}
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    KELP_API ~Thread();

    // Names the calling thread (the kernel keeps the first 15 bytes).
    KELP_API static void set_name(ffi::c_str::CStr name);
    // Sleeps the whole duration, resuming after interrupting signals; no system call for zero.
    KELP_API static void sleep(Duration dur);
    KELP_API static void yield_now();

    // Waits for the thread to end. Panics with "failed to join thread: " and the error.
    KELP_API void join() &&;
    pthread_t id() const { return id_; }
    // Gives up the handle without detaching.
    pthread_t into_id() && {
        joinable_ = false;
        return id_;
    }

private:
    explicit Thread(pthread_t id) : id_(id), joinable_(true) {}
    pthread_t id_;
    bool joinable_;
};

// An id of the calling thread, distinct from every other living thread's.
inline usize current_id() { return static_cast<usize>(::pthread_self()); }
// Blocks the calling thread until the process ends.
[[noreturn]] KELP_API void block_forever();
// The number of processors online; NotFound when the system does not know it.
KELP_API io::Result<usize> available_concurrency();

// The guard region below (or around) a thread's stack: a fault there is a stack overflow.
namespace guard {

// A half-open address range [start, end); empty when start == end.
struct Range {
    usize start = 0;
    usize end = 0;
    constexpr bool contains(usize addr) const { return start <= addr && addr < end; }
    friend constexpr bool operator==(Range, Range) = default;
};
using Guard = Option<Range>;

// The main thread's: the page below the lowest address of its stack (the kernel's own gap below
// it raises the fault; nothing is mapped or protected). None when the C library cannot tell.
// Panics with "assertion failed: page_size != 0" on a system without a page size.
KELP_API Guard init();
// A spawned thread's: the C library's guard size on both sides of the reported stack base (its
// versions differ on which side they put it). None when the attributes cannot be read or the
// thread has no guard.
KELP_API Guard current();

}  // namespace guard

}  // namespace kelp::std::sys::unix::thread
