#include "std/src/sys_common/thread_info.h"

#include "core/src/cell/cell.h"
#include "std/src/thread/local.h"

namespace kelp::std::sys_common::thread_info {

using ::kelp::std::thread::Thread;

namespace {

// What the signal handler may read: plain words, constant-initialised, never destroyed.
struct Raw {
    Range guard;
    const char* name;
};
[[gnu::tls_model("initial-exec")]] constinit thread_local Raw RAW{};

// Only ever built in place in the thread's own record (never moved), so that dropping it at
// thread exit is the moment the raw name stops being valid.
struct ThreadInfo {
    Guard stack_guard;
    Thread thread;
    ThreadInfo(Guard g, Thread t) : stack_guard(g), thread(::std::move(t)) {
        if (auto c = thread.cname()) RAW.name = c->as_ptr();
    }
    ThreadInfo(const ThreadInfo&) = delete;
    ~ThreadInfo() { RAW.name = nullptr; }
};

using InfoCell = RefCell<Option<ThreadInfo>>;
[[gnu::tls_model("initial-exec")]] constinit thread_local ::kelp::std::thread::local::fast::Key<InfoCell> THREAD_INFO;

const InfoCell* info_cell() {
    return THREAD_INFO.get([]() -> InfoCell { return InfoCell(); });
}

}  // namespace

Option<Thread> current_thread() {
    const InfoCell* cell = info_cell();
    if (cell == nullptr) return None;
    if (cell->borrow()->is_none()) {
        Thread fresh = Thread::new_(None);
        cell->borrow_mut()->emplace(None, ::std::move(fresh));
    }
    return (*cell->borrow())->thread.clone();
}

void set(Guard stack_guard, Thread thread) {
    const InfoCell* cell = info_cell();
    if (cell == nullptr) ::kelp::std::thread::local::detail::access_failed(Location::caller());
    if (cell->borrow()->is_some()) core::panicking::panic("assertion failed: thread info not yet set");
    cell->borrow_mut()->emplace(stack_guard, ::std::move(thread));
    RAW.guard = stack_guard.unwrap_or(Range{});
}

Range stack_guard() { return RAW.guard; }

const char* current_thread_name_raw() { return RAW.name; }

}  // namespace kelp::std::sys_common::thread_info
