/*
 * Creates thread handles with unique ids and carries out the operations on the calling thread.
 * `current` fetches the handle from the per-thread record, and parking uses the parker inside it,
 * so an `unpark` through a clone reaches the same token. Sleeping and yielding go directly to the
 * platform layer and need no handle.
 */
#include "std/src/thread/handle.h"

#include "std/src/sys/unix/os.h"
#include "std/src/sys/unix/thread.h"
#include "std/src/sys_common/mutex.h"
#include "std/src/sys_common/thread_info.h"

namespace kelp::std::thread {

namespace {
constinit sys_common::mutex::StaticMutex GUARD;
// The next id, read and written under GUARD. The largest u64 is never handed out: the counter
// stops there, so later calls panic too.
constinit u64 COUNTER = 1;
}  // namespace

ThreadId ThreadId::new_() {
    u64 id;
    {
        auto guard = GUARD.lock();
        id = COUNTER;
        // The lock is released before panicking: the panic report looks up this thread's name,
        // which may create its handle and take the lock again.
        if (id != ~u64{0}) COUNTER = id + 1;
    }
    if (id == ~u64{0}) core::panicking::panic("failed to generate unique thread ID: bitspace exhausted");
    return ThreadId(id);
}

Thread Thread::new_(Option<String> name, Location loc) {
    Option<ffi::c_str::CString> cname;
    if (name.is_some())
        cname = ffi::c_str::CString::new_(::std::move(name).unwrap_unchecked())
                    .expect("thread name may not contain interior null bytes", loc);
    // A rejected name panics before this point, so it uses up no id.
    return Thread(Arc<detail::ThreadInner>::make(::std::move(cname), ThreadId::new_()));
}

Thread current(Location loc) {
    return sys_common::thread_info::current_thread().expect(
        "use of std::thread::current() is not possible after the thread's local data has been destroyed", loc);
}

// The temporary handle lasts until the call returns, which keeps the parker alive while the thread
// is blocked.
void park() { current().parker().park(); }

void park_timeout(Duration dur) { current().parker().park_timeout(dur); }

void park_timeout_ms(u32 ms) { park_timeout(Duration::from_millis(ms)); }

void sleep(Duration dur) { sys::unix::thread::Thread::sleep(dur); }

// 2500 becomes 2 s and 500,000,000 ns; the remainder is at most 999, so the u32 product cannot
// overflow.
void sleep_ms(u32 ms) { sleep(Duration::new_(ms / 1000, (ms % 1000) * 1'000'000)); }

void yield_now() { sys::unix::thread::Thread::yield_now(); }

io::Result<core::num::NonZeroUsize> available_concurrency() {
    usize n = KELP_TRY(sys::unix::thread::available_concurrency());
    // Unchecked, so this relies on the platform call reporting an unknown count as an error, not
    // as 0.
    return Ok(core::num::NonZeroUsize::new_unchecked(n));
}

}  // namespace kelp::std::thread

namespace kelp::core::fmt {

Result Debug<std::thread::ThreadId>::fmt(const std::thread::ThreadId& id, Formatter& f) {
    return DebugTuple(f, "ThreadId").field(id.as_u64()).finish();
}

Result Debug<std::thread::Thread>::fmt(const std::thread::Thread& t, Formatter& f) {
    return DebugStruct(f, "Thread").field("id", t.id()).field("name", t.name()).finish();
}

}  // namespace kelp::core::fmt
