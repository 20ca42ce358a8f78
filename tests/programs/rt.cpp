// Programs that start through the runtime's entry point; the first argument picks what main does.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "kelp.h"
#include "std/src/env/env.h"
#include "std/src/process/process.h"
#include "std/src/rt/rt.h"
#include "std/src/sys/unix/stack_overflow.h"
#include "std/src/sys_common/sys_common.h"

using namespace kelp::prelude;

namespace {

// Goes straight to descriptor 1 with no buffer in between, so a line from an exit handler appears
// even when nothing flushes afterwards.
void say(const std::string& s) { (void)!::write(1, s.data(), s.size()); }

// Whether descriptor fd is open on /dev/null.
bool on_dev_null(int fd) {
    struct stat a, b;
    // A closed descriptor fails fstat and so counts as not on /dev/null. Comparing st_rdev asks
    // which device is behind the node, not which path was opened, and S_ISCHR rules out a block
    // device with the same number.
    return ::fstat(fd, &a) == 0 && ::stat("/dev/null", &b) == 0 && a.st_rdev == b.st_rdev && S_ISCHR(a.st_mode);
}

// Gives one word for each of descriptors 0 to 2 and opens nothing itself. With 0 closed, 1 on
// /dev/null and 2 on a terminal the result is "closed null open ".
std::string fd_report() {
    std::string s;
    for (int fd = 0; fd < 3; ++fd) s += on_dev_null(fd) ? "null " : (::fcntl(fd, F_GETFD) == -1 ? "closed " : "open ");
    return s;
}

// The descriptor report of this process and of a child it starts, to the file named.
int report_fds(const char* file, const char* self) {
    // Must come before pipe2, which takes the lowest free numbers and would fill a closed standard
    // descriptor.
    std::string mine = fd_report();
    std::string child;
    int p[2];
    // Both ends close on exec. The copy made by F_DUPFD does not inherit that flag, so it is the
    // one pipe end that reaches the new program.
    if (::pipe2(p, O_CLOEXEC) != 0) return 3;
    pid_t pid = ::fork();
    if (pid == 0) {
        // The child reports through the pipe, moved past the standard descriptors.
        int w = ::fcntl(p[1], F_DUPFD, 10);
        std::string arg = std::to_string(w);
        ::execl(self, self, "fd_child", arg.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(p[1]);
    // The loop ends when read returns 0, which needs every write end closed: the parent's copy
    // just above, the child's when it exits.
    char buf[64];
    ssize_t n;
    while ((n = ::read(p[0], buf, sizeof buf)) > 0) child.append(buf, static_cast<size_t>(n));
    ::waitpid(pid, nullptr, 0);
    // The result goes to a file because the standard descriptors are the thing under test and may
    // lead nowhere.
    FILE* f = std::fopen(file, "w");
    if (!f) return 4;
    std::fprintf(f, "%s| %s\n", mine.c_str(), child.c_str());
    std::fclose(f);
    return 0;
}

// Deep enough to pass any stack; the volatile buffer keeps each frame large and real.
int recurse(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    // Reading pad[0] after the call keeps this from becoming a tail call that reuses the frame. At
    // 512 bytes or more a frame, an 8 MiB stack is used up within 16384 calls, long before depth
    // could turn negative.
    if (depth >= 0) return recurse(depth + 1) + pad[0];
    return pad[0];
}

struct PanicsOnDrop {
    int n = 1;
    PanicsOnDrop() = default;
    // The move zeroes the source, so of all the objects the payload passes through, just the final
    // holder has n set and panics when destroyed.
    PanicsOnDrop(PanicsOnDrop&& o) noexcept : n(std::exchange(o.n, 0)) {}
    // Destructors are noexcept by default, and an exception leaving one would call std::terminate;
    // noexcept(false) lets it out.
    ~PanicsOnDrop() noexcept(false) {
        if (n) kelp::core::panicking::panic("payload drop panics");
    }
};

// The value returned here is what the closure passed to rt::run yields. An unknown mode gives 2, a
// failed pipe 3, an unwritable report file 4. The modes status, exit and fds read argv[2]
// unchecked, so the caller has to supply it.
int real_main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "status") return std::atoi(argv[2]);
    if (mode == "panic") kelp::core::panicking::panic("main gives up");
    if (mode == "panic_payload_drop") kelp::std::panicking::begin_panic(PanicsOnDrop{});
    if (mode == "exit") {
        kelp::std::sys_common::at_exit([] { say("handler ran\n"); });
        kelp::std::process::exit(std::atoi(argv[2]));
    }
    if (mode == "fds") return report_fds(argv[2], argv[0]);
    if (mode == "sigpipe") {
        int p[2];
        if (::pipe(p) != 0) return 3;
        ::close(p[0]);
        // The read end is closed, so this write raises SIGPIPE. By default that kills the process;
        // if the signal is ignored, write returns -1 and the error is printed. The error is
        // fetched at once, before another call can change errno.
        ssize_t w = ::write(p[1], "x", 1);
        auto e = kelp::std::io::Error::last_os_error();
        say(w == -1 ? std::string(KELP_FORMAT("{:?} {}\n", e.kind(), e).as_str().view()) : "written\n");
        return 0;
    }
    if (mode == "at_exit") {
        using kelp::std::sys_common::at_exit;
        // The outer handler registers another while handlers are already running, so the order of
        // the three lines shows when such a late one gets its turn.
        at_exit([] {
            say("first\n");
            at_exit([] { say("queued by first\n"); });
        });
        at_exit([] { say("second\n"); });
        return 0;
    }
    if (mode == "at_exit_after_cleanup") {
        kelp::std::sys_common::cleanup();
        bool accepted = kelp::std::sys_common::at_exit([] { say("must not run\n"); });
        say(accepted ? "accepted\n" : "refused\n");
        return 0;
    }
    if (mode == "at_exit_ten_passes") {
        // Each pass queues the next: the tenth pass's registration is refused.
        struct Chain {
            // Each handler, once run, calls step for the next number, so at most one link of the
            // chain is queued at a time. A refused registration queues nothing, and that ends the
            // chain.
            static void step(int pass) {
                bool ok = kelp::std::sys_common::at_exit([pass] {
                    say("pass " + std::to_string(pass) + "\n");
                    step(pass + 1);
                });
                if (!ok) say("refused at " + std::to_string(pass) + "\n");
            }
        };
        Chain::step(1);
        return 0;
    }
    if (mode == "panic_holding_backtrace_lock") {
        // The hook wants a backtrace, under the lock this thread already holds.
        kelp::std::env::set_var("KELP_BACKTRACE", "1");
        // The guard lives to the end of this block, so the lock is still held while the panic
        // below is reported on the same thread.
        auto lock = kelp::std::sys_common::backtrace::lock();
        auto r = kelp::std::panic::catch_unwind([] { kelp::core::panicking::panic("while printing a backtrace"); });
        say(r.is_err() ? "caught\n" : "returned\n");
        return 0;
    }
    if (mode == "overflow") return recurse(0);
    if (mode == "overflow_thread") {
        auto b = kelp::std::thread::Builder();
        // Builder methods consume the builder, hence the move and the assignment back. The name is
        // optional, so both named and unnamed threads can overflow.
        if (argc > 2) b = std::move(b).name(String::from(str::from_c_str(argv[2])));
        auto h = std::move(b).spawn([] { return recurse(0); }).unwrap();
        (void)std::move(h).join();
        return 0;
    }
    if (mode == "altstacks") {
        // A thread with an alternate stack of its own keeps it; one without gets the library's.
        static char own[65536];
        // Captures nothing, since own is static, and can therefore convert to the plain function
        // pointer that pthread_create takes. The argument serves just as a yes or no.
        auto probe = [](void* with_own) -> void* {
            if (with_own) {
                stack_t mine{own, 0, sizeof own};
                ::sigaltstack(&mine, nullptr);
            }
            void* made = kelp::std::sys::unix::stack_overflow::make_handler();
            stack_t now;
            ::sigaltstack(nullptr, &now);
            // The thread with its own stack expects a null handler and its ss_sp unchanged; the
            // other expects the current stack to be the one just made.
            std::string r = with_own ? (made == nullptr && now.ss_sp == own ? "own kept" : "own replaced")
                                     : (made != nullptr && now.ss_sp == made ? "made" : "not made");
            kelp::std::sys::unix::stack_overflow::drop_handler(made);
            ::sigaltstack(nullptr, &now);
            r += (now.ss_flags & SS_DISABLE) && !with_own ? ", dropped\n" : (with_own ? "\n" : ", still set\n");
            say(r);
            return nullptr;
        };
        // Each thread is joined before the next starts, so the two report lines keep a fixed order
        // and own is never shared.
        for (void* arg : {static_cast<void*>(own), static_cast<void*>(nullptr)}) {
            pthread_t t;
            ::pthread_create(&t, nullptr, probe, arg);
            ::pthread_join(t, nullptr);
        }
        return 0;
    }
    if (mode == "null") return *static_cast<volatile int*>(nullptr);
    if (mode == "sleep") {
        // Tells the parent process that start-up is over and signals may be sent. The pause sits
        // in a loop because it returns after any handled signal.
        say("ready\n");
        for (;;) ::pause();
    }
    if (mode == "handler_kept") {
        struct sigaction now;
        ::sigaction(SIGSEGV, nullptr, &now);
        // main set SIG_IGN before the runtime started, so finding it here means start-up left the
        // program's choice alone.
        say(now.sa_handler == SIG_IGN ? "kept\n" : "replaced\n");
        stack_t ss;
        ::sigaltstack(nullptr, &ss);
        say((ss.ss_flags & SS_DISABLE) ? "no altstack\n" : "altstack\n");
        return 0;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Handled ahead of rt::run so that the report shows the descriptors just as they were
    // inherited. argv[2] is the pipe end that report_fds passed on.
    if (argc > 2 && !std::strcmp(argv[1], "fd_child")) {
        std::string r = fd_report();
        (void)!::write(std::atoi(argv[2]), r.data(), r.size());
        return 0;
    }
    // The program's own SIGSEGV disposition, set before the runtime starts.
    if (argc > 1 && !std::strcmp(argv[1], "handler_kept")) {
        ::signal(SIGSEGV, SIG_IGN);
        ::signal(SIGBUS, SIG_IGN);
    }
    if (argc > 1 && !std::strcmp(argv[1], "low_fd_limit")) {
        // Lowered here, after the loader has opened the libraries: poll of three descriptors
        // now fails with EINVAL.
        rlimit lim{2, 2};
        ::setrlimit(RLIMIT_NOFILE, &lim);
        // From here the run is an ordinary status run: "low_fd_limit 7" ends up returning 7 from
        // real_main if the runtime starts under the limit.
        argv[1] = const_cast<char*>("status");
    }
    return kelp::std::rt::run([&] { return real_main(argc, argv); }, argc, argv);
}
