#include "std/src/sys/unix/thread.h"

#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "core/src/fmt/fmt.h"
#include "core/src/sync/atomic.h"
#include "std/src/panicking/panicking.h"
#include "std/src/sys/unix/os.h"
#include "std/src/sys/unix/stack_overflow.h"
#include "std/src/sys/unix/weak.h"
#include "std/src/sys_common/util.h"

namespace kelp::std::sys::unix::thread {

namespace {

using Main = BoxFn<void()>;

// The C library's minimum stack for the given attributes, which includes its thread-local
// storage; PTHREAD_STACK_MIN when it does not say.
constinit weak::Weak<usize (*)(const pthread_attr_t*)> PTHREAD_GET_MINSTACK("__pthread_get_minstack");

usize min_stack_size(const pthread_attr_t* attr) {
    if (auto f = PTHREAD_GET_MINSTACK.get()) return (*f)(attr);
    return 16384;
}

// Nothing may unwind out of here into the C library's frames: the spawned code catches its own
// panics, and a panic that escapes it anyway (from start-up or from dropping a detached thread's
// result) ends the process.
extern "C" void* thread_start(void* main) {
    auto r = panicking::try_([main] {
        Box<Main> f = Box<Main>::from_raw(static_cast<Main*>(main));
        // The stack-overflow handler's alternate signal stack, for as long as the thread runs.
        stack_overflow::Handler handler = stack_overflow::Handler::new_();
        ::std::move(*f).call_once();
    });
    if (r.is_err()) {
        (void)Box<Any>(::std::move(r).unwrap_err_unchecked()).into_raw();
        sys_common::util::abort("a thread panicked outside its catch boundary");
    }
    return nullptr;
}

}  // namespace

io::Result<Thread> Thread::new_(usize stack, BoxFn<void()> main) {
    Box<Main> p = Box<Main>::new_(::std::move(main));
    pthread_attr_t attr;
    KELP_ASSERT_EQ(::pthread_attr_init(&attr), 0);
    usize minimum = min_stack_size(&attr);
    usize size = stack > minimum ? stack : minimum;
    int r = ::pthread_attr_setstacksize(&attr, size);
    if (r == EINVAL) {
        // Some C libraries want whole pages.
        usize page = static_cast<usize>(::sysconf(_SC_PAGESIZE));
        usize rounded;
        if (__builtin_add_overflow(size, page - 1, &rounded)) {
            KELP_ASSERT_EQ(::pthread_attr_destroy(&attr), 0);
            return Err(io::Error::new_(io::ErrorKind::InvalidInput, "stack size too large"));
        }
        rounded &= ~(page - 1);
        KELP_ASSERT_EQ(::pthread_attr_setstacksize(&attr, rounded), 0);
    } else {
        KELP_ASSERT_EQ(r, 0);
    }
    pthread_t id;
    Main* raw = p.into_raw();
    int ret = ::pthread_create(&id, &attr, &thread_start, raw);
    KELP_ASSERT_EQ(::pthread_attr_destroy(&attr), 0);
    if (ret != 0) {
        // The thread never started: its main is dropped here.
        { Box<Main> unrun = Box<Main>::from_raw(raw); }
        return Err(io::Error::from_raw_os_error(ret));
    }
    return Ok(Thread(id));
}

Thread::~Thread() {
    if (joinable_) (void)::pthread_detach(id_);
}

void Thread::set_name(ffi::c_str::CStr name) { (void)::prctl(PR_SET_NAME, name.as_ptr(), 0, 0, 0); }

void Thread::sleep(Duration dur) {
    u64 secs = dur.as_secs();
    long nsecs = static_cast<long>(dur.subsec_nanos());
    // Durations beyond the kernel's signed seconds are slept in pieces.
    while (secs > 0 || nsecs > 0) {
        struct timespec ts;
        ts.tv_sec = secs > static_cast<u64>(INT64_MAX) ? INT64_MAX : static_cast<time_t>(secs);
        ts.tv_nsec = nsecs;
        secs -= static_cast<u64>(ts.tv_sec);
        if (::nanosleep(&ts, &ts) == -1) {
            KELP_ASSERT_EQ(os::errno_(), EINTR);
            secs += static_cast<u64>(ts.tv_sec);
            nsecs = ts.tv_nsec;
        } else {
            nsecs = 0;
        }
    }
}

void Thread::yield_now() { KELP_ASSERT_EQ(::sched_yield(), 0); }

namespace guard {

namespace {
// Set by `init` from the system's page size.
constinit core::sync::atomic::Atomic<usize> PAGE_SIZE{0};
}  // namespace

Guard init() {
    usize page = static_cast<usize>(::sysconf(_SC_PAGESIZE));
    PAGE_SIZE.store(page, core::sync::atomic::Ordering::Relaxed);
    if (page == 0) core::panicking::panic("assertion failed: page_size != 0");
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return None;
    void* stackaddr = nullptr;
    usize size = 0;
    KELP_ASSERT_EQ(::pthread_attr_getstack(&attr, &stackaddr, &size), 0);
    KELP_ASSERT_EQ(::pthread_attr_destroy(&attr), 0);
    usize s = reinterpret_cast<usize>(stackaddr);
    s = (s + page - 1) / page * page;
    return Range{s - page, s};
}

Guard current() {
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return None;
    usize guardsize = 0;
    KELP_ASSERT_EQ(::pthread_attr_getguardsize(&attr, &guardsize), 0);
    Guard out = None;
    if (guardsize != 0) {
        void* stackaddr = nullptr;
        usize size = 0;
        KELP_ASSERT_EQ(::pthread_attr_getstack(&attr, &stackaddr, &size), 0);
        usize base = reinterpret_cast<usize>(stackaddr);
        out = Range{base - guardsize, base + guardsize};
    }
    KELP_ASSERT_EQ(::pthread_attr_destroy(&attr), 0);
    return out;
}

}  // namespace guard

void Thread::join() && {
    joinable_ = false;
    int r = ::pthread_join(id_, nullptr);
    if (r != 0) KELP_PANIC("failed to join thread: {}", io::Error::from_raw_os_error(r));
}

void block_forever() {
    for (;;) ::pause();
}

io::Result<usize> available_concurrency() {
    // -1 with errno left at 0 means "unknown", not an error of an earlier call.
    os::set_errno(0);
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (n == -1 && os::errno_() != 0) return Err(io::Error::last_os_error());
    if (n <= 0)
        return Err(io::Error::new_(io::ErrorKind::NotFound,
                                   "The number of hardware threads is not known for the target platform"));
    return Ok(static_cast<usize>(n));
}

}  // namespace kelp::std::sys::unix::thread
