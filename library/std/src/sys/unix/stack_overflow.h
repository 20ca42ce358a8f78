// Stack-overflow protection: a SIGSEGV/SIGBUS handler, running on a per-thread alternate signal
// stack, that reports a fault inside the thread's guard range as "thread '{name}' has overflowed
// its stack" and aborts; every other fault keeps the default action.
#pragma once

#include <utility>

#include "core/src/mem/mem.h"
#include "core/src/primitive.h"

namespace kelp::std::sys::unix::stack_overflow {

// Installs the handler for SIGSEGV and SIGBUS where the program has not installed its own, then
// gives the main thread its alternate stack. Runs once, on the main thread, before other threads.
KELP_API void init();
// Releases the main thread's alternate stack; on any other thread it leaves it mapped, since the
// stack is still registered for the main thread.
KELP_API void cleanup();

// Gives the calling thread an alternate signal stack (a guard page, then the stack) and returns
// its base; null when the handler was not installed or the thread already has one. Panics with
// "failed to allocate an alternative stack" or "failed to set up alternative stack guard page".
KELP_API void* make_handler();
// Disables and unmaps the alternate stack made by `make_handler` (nothing for null).
KELP_API void drop_handler(void* data);

// A thread's alternate signal stack, from creation to release.
class Handler {
public:
    static Handler new_() { return Handler(make_handler()); }
    static Handler null() { return Handler(nullptr); }
    Handler(Handler&& o) noexcept : data_(::kelp::core::mem::replace(o.data_, nullptr)) {}
    Handler& operator=(Handler&&) = delete;
    Handler(const Handler&) = delete;
    ~Handler() { drop_handler(data_); }
    void* data() const { return data_; }

private:
    explicit Handler(void* data) : data_(data) {}
    void* data_;
};

// The size of every alternate stack the library makes: at least 8192 bytes, and enough for the
// kernel's signal frame on this CPU plus the report.
KELP_API usize sigstack_size();

}  // namespace kelp::std::sys::unix::stack_overflow

namespace kelp::std::sys_common::util {
// Writes "\nthread '{name}' has overflowed its stack\n" to descriptor 2 ("<unknown>" for a
// thread without a name); async-signal-safe.
KELP_API void report_overflow();
}  // namespace kelp::std::sys_common::util
