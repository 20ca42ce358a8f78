#include "std/src/sys/unix/stack_overflow.h"

#include <signal.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "core/src/panicking/panicking.h"
#include "core/src/sync/atomic.h"
#include "std/src/sys/unix/thread.h"
#include "std/src/sys_common/thread_info.h"
#include "std/src/sys_common/util.h"

namespace kelp::std::sys::unix::stack_overflow {

namespace {

// Written once by the main thread at start-up, before any other thread exists.
constinit core::sync::atomic::Atomic<bool> NEED_ALTSTACK{false};
constinit core::sync::atomic::Atomic<void*> MAIN_ALTSTACK{nullptr};
constinit core::sync::atomic::Atomic<usize> SIGSTACK_SIZE{0};
constinit core::sync::atomic::Atomic<usize> PAGE{0};

constexpr usize SIGSTKSZ_MIN = 8192;
// What the report needs beyond the kernel's signal frame: the formatting of one line and a
// write.
constexpr usize REPORT_ROOM = 8192;

usize page() {
    usize p = PAGE.load(core::sync::atomic::Ordering::Relaxed);
    if (p == 0) {
        p = static_cast<usize>(::sysconf(_SC_PAGESIZE));
        PAGE.store(p, core::sync::atomic::Ordering::Relaxed);
    }
    return p;
}

usize compute_sigstack_size() {
    usize size = SIGSTKSZ_MIN;
#ifdef _SC_SIGSTKSZ
    long sc = ::sysconf(_SC_SIGSTKSZ);
    if (sc > 0 && static_cast<usize>(sc) > size) size = static_cast<usize>(sc);
#endif
#ifdef AT_MINSIGSTKSZ
    // The frame the kernel pushes grows with the CPU's register state (AVX-512 needs about
    // 3.4 KB), so the minimum it announces is added to, not compared with.
    usize minimum = static_cast<usize>(::getauxval(AT_MINSIGSTKSZ));
    if (minimum + REPORT_ROOM > size) size = minimum + REPORT_ROOM;
#endif
    usize p = page();
    return (size + p - 1) / p * p;
}

bool is_main_thread() { return ::syscall(SYS_gettid) == ::getpid(); }

void signal_handler(int signum, siginfo_t* info, void*) {
    // Only faults the kernel raised say anything about the stack; a SIGSEGV sent with kill,
    // tgkill or sigqueue (si_code <= 0) gets the default action, as if nothing were installed.
    if (info->si_code > 0) {
        // Only what the thread recorded at its start is read: no record is created here.
        thread::guard::Range guard = sys_common::thread_info::stack_guard();
        if (guard.contains(reinterpret_cast<usize>(info->si_addr))) {
            sys_common::util::report_overflow();
            sys_common::util::abort("stack overflow");
        }
    }
    // Not ours: restore the default action. A fault re-executes the instruction and ends the
    // process with the signal; a sent signal is raised again (it stays blocked until return).
    struct sigaction dfl;
    ::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    ::sigaction(signum, &dfl, nullptr);
    if (info->si_code <= 0) ::raise(signum);
}

}  // namespace

usize sigstack_size() {
    usize s = SIGSTACK_SIZE.load(core::sync::atomic::Ordering::Relaxed);
    if (s == 0) {
        s = compute_sigstack_size();
        SIGSTACK_SIZE.store(s, core::sync::atomic::Ordering::Relaxed);
    }
    return s;
}

void init() {
    for (int signum : {SIGSEGV, SIGBUS}) {
        struct sigaction current;
        ::memset(&current, 0, sizeof current);
        ::sigaction(signum, nullptr, &current);
        // A handler installed by the program (or another library) stays in charge.
        if (current.sa_handler != SIG_DFL) continue;
        struct sigaction action;
        ::memset(&action, 0, sizeof action);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        action.sa_sigaction = signal_handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(signum, &action, nullptr);
        NEED_ALTSTACK.store(true, core::sync::atomic::Ordering::Relaxed);
    }
    MAIN_ALTSTACK.store(make_handler(), core::sync::atomic::Ordering::Relaxed);
}

void cleanup() {
    if (!is_main_thread()) return;
    drop_handler(MAIN_ALTSTACK.exchange(nullptr, core::sync::atomic::Ordering::Relaxed));
}

void* make_handler() {
    if (!NEED_ALTSTACK.load(core::sync::atomic::Ordering::Relaxed)) return nullptr;
    stack_t current;
    ::memset(&current, 0, sizeof current);
    ::sigaltstack(nullptr, &current);
    // A stack the thread already has is used as it is.
    if ((current.ss_flags & SS_DISABLE) == 0) return nullptr;

    usize p = page();
    usize size = sigstack_size();
    void* map = ::mmap(nullptr, p + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) core::panicking::panic("failed to allocate an alternative stack");
    // Its own guard page: a handler that overflows the signal stack faults instead of writing
    // into whatever lies below.
    if (::mprotect(map, p, PROT_NONE) != 0) {
        ::munmap(map, p + size);
        core::panicking::panic("failed to set up alternative stack guard page");
    }
    void* base = static_cast<u8*>(map) + p;
    stack_t stack;
    stack.ss_sp = base;
    stack.ss_flags = 0;
    stack.ss_size = size;
    ::sigaltstack(&stack, nullptr);
    return base;
}

void drop_handler(void* data) {
    if (data == nullptr) return;
    usize size = sigstack_size();
    stack_t disable;
    disable.ss_sp = nullptr;
    disable.ss_flags = SS_DISABLE;
    // The kernel checks the size even when disabling.
    disable.ss_size = size;
    ::sigaltstack(&disable, nullptr);
    usize p = page();
    ::munmap(static_cast<u8*>(data) - p, p + size);
}

}  // namespace kelp::std::sys::unix::stack_overflow

namespace kelp::std::sys_common::util {

void report_overflow() {
    // The name as the thread recorded it, read without creating or locking anything.
    const char* name = thread_info::current_thread_name_raw();
    dumb_print_str("\nthread '");
    dumb_print_str(name != nullptr ? ::kelp::str::from_utf8_unchecked(name, ::std::strlen(name)) : ::kelp::str("<unknown>"));
    dumb_print_str("' has overflowed its stack\n");
}

}  // namespace kelp::std::sys_common::util
