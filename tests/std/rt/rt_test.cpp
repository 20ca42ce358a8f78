// The runtime's entry point, run in child programs: exit statuses, descriptor repair, SIGPIPE,
// exit handlers and the stack-overflow handler.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "support/support.h"

namespace {

using kelp_test::ChildResult;
using kelp_test::run_program;

#if defined(__SANITIZE_ADDRESS__)
#define KELP_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through `__has_feature`. The call stands in a nested `#if` because a preprocessor
// that lacks it could not parse it in the same condition as the `defined` test.
#define KELP_UNDER_ASAN 1
#endif
#endif
#ifdef KELP_UNDER_ASAN
// AddressSanitizer installs its own SIGSEGV and SIGBUS handlers and alternate stack, and its leak
// check needs more descriptors than the limit test leaves: those tests only mean something
// without it.
#define SKIP_UNDER_ASAN() GTEST_SKIP() << "AddressSanitizer owns SIGSEGV"
#else
// `GTEST_SKIP()` returns from the function it stands in, so the macro belongs directly in a test
// body; here it shrinks to an empty statement that still takes the semicolon.
#define SKIP_UNDER_ASAN() (void)0
#endif

const std::string HINT = "note: run with `KELP_BACKTRACE=1` environment variable to display a backtrace\n";

// Runs tests/programs/rt with descriptors 0 to 2 closed as asked (the others go to /dev/null, so
// their output is lost).
ChildResult run_closed(const std::vector<std::string>& args, bool close_in, bool close_out, bool close_err) {
    // Only the exit code or the signal gets filled in, since nothing captures the child's output
    // here.
    ChildResult r;
    std::string path = std::string(KELP_TEST_PROGRAMS_DIR) + "/rt";
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
        ::close(null);
        // Closing comes after all three numbers were pointed at /dev/null, so the ones left open
        // are known to lead there. A closed number stays closed across `execv`.
        if (close_in) ::close(0);
        if (close_out) ::close(1);
        if (close_err) ::close(2);
        // The vector borrows its pointers from `path` and `args`, which outlive it up to `execv`;
        // the array must end with a null pointer.
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt `waitpid` before the child ends, so `EINTR` means trying again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.term_signal = WTERMSIG(status);
    return r;
}

std::string slurp(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Runtime, ExitStatusOfMain) {
    EXPECT_EQ(run_program("rt", {"status", "0"}).exit_code, 0);
    EXPECT_EQ(run_program("rt", {"status", "7"}).exit_code, 7);
    // `exit` has to deliver its status and still run the registered handler.
    auto exited = run_program("rt", {"exit", "3"});
    EXPECT_EQ(exited.exit_code, 3);
    EXPECT_EQ(exited.out, "handler ran\n");
}

TEST(Runtime, PanicInMainExitsWith101AfterTheReport) {
    auto r = run_program("rt", {"panic"});
    EXPECT_EQ(r.exit_code, 101);
    // Only the start and the end of the report are compared; the text between them is free to
    // change.
    EXPECT_THAT(r.err, testing::StartsWith("thread 'main' panicked at 'main gives up', "));
    EXPECT_THAT(r.err, testing::EndsWith(HINT));
}

TEST(Runtime, APayloadWhoseDropPanicsStillGives101) {
    auto r = run_program("rt", {"panic_payload_drop"});
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_THAT(r.err, testing::HasSubstr("panicked at 'payload drop panics'"));
}

TEST(Runtime, APanicWhileHoldingTheBacktraceLockSkipsTheBacktrace) {
    auto r = run_program("rt", {"panic_holding_backtrace_lock"});
    // Status 0 together with `caught` shows that the child got past the panic instead of stalling
    // on the lock it holds.
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "caught\n");
    EXPECT_THAT(r.err, testing::HasSubstr("panicked at 'while printing a backtrace'"));
}

TEST(Runtime, ExitHandlersRunInPassesAndRefuseAfterTheLast) {
    // A handler registered by a running handler waits for the next pass: `second` still comes
    // before `queued by first`.
    EXPECT_EQ(run_program("rt", {"at_exit"}).out, "first\nsecond\nqueued by first\n");
    EXPECT_EQ(run_program("rt", {"at_exit_after_cleanup"}).out, "refused\n");
    std::string expected;
    // Builds the lines `pass 1` to `pass 10`; a registration attempted after the tenth pass is
    // refused.
    for (int i = 1; i <= 10; ++i) expected += "pass " + std::to_string(i) + "\n";
    EXPECT_EQ(run_program("rt", {"at_exit_ten_passes"}).out, expected + "refused at 11\n");
}

class RuntimeFds : public kelp_test::TempDir {};

TEST_F(RuntimeFds, ClosedStandardDescriptorsAreReopenedOnDevNullAndInherited) {
    struct Case {
        bool in, out, err;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, true}};
    for (const Case& c : cases) {
        // The child reports through a file because its own output is closed or goes to /dev/null.
        // The file is removed before each run, so the result of an earlier case cannot pass for
        // this one.
        std::string file = path("fds");
        ::unlink(file.c_str());
        auto r = run_closed({"fds", file}, c.in, c.out, c.err);
        EXPECT_EQ(r.exit_code, 0);
        // Descriptors that were closed and those already on /dev/null must look the same,
        // whichever mix the case asked for.
        EXPECT_EQ(slurp(file), "null null null | null null null \n");
    }
}

TEST(Runtime, ALimitBelowThreeDescriptorsDoesNotAbortStartUp) {
    SKIP_UNDER_ASAN();
    // The argument 5 comes back as the exit status, which tells a normal run from one that was
    // aborted.
    auto r = run_program("rt", {"low_fd_limit", "5"});
    EXPECT_EQ(r.term_signal, 0);
    EXPECT_EQ(r.exit_code, 5);
}

TEST(Runtime, WritingToAClosedPipeIsBrokenPipeNotASignal) {
    auto r = run_program("rt", {"sigpipe"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "BrokenPipe Broken pipe (os error 32)\n");
}

TEST(StackOverflow, DeepRecursionIsReportedWithTheThreadsName) {
    SKIP_UNDER_ASAN();
    struct Case {
        std::vector<std::string> args;
        // The three cases cover the main thread, a named thread and a thread without a name.
        const char* name;
    } cases[] = {{{"overflow"}, "main"}, {{"overflow_thread", "deep"}, "deep"}, {{"overflow_thread"}, "<unknown>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_program("rt", c.args);
        // The death is by SIGABRT, not by the SIGSEGV of the fault itself, and the exact match on
        // `err` leaves no room for a panic report or a backtrace hint.
        EXPECT_EQ(r.term_signal, SIGABRT);
        EXPECT_EQ(r.err, std::string("\nthread '") + c.name + "' has overflowed its stack\nfatal runtime error: stack overflow\n");
    }
}

TEST(StackOverflow, AThreadsOwnAltStackIsKept) {
    SKIP_UNDER_ASAN();
    EXPECT_EQ(run_program("rt", {"altstacks"}).out, "own kept\nmade, dropped\n");
}

TEST(StackOverflow, AProgramsOwnHandlerIsKeptAndNoAltStackIsMade) {
    SKIP_UNDER_ASAN();
    EXPECT_EQ(run_program("rt", {"handler_kept"}).out, "kept\nno altstack\n");
}

TEST(StackOverflow, ANullDereferenceDiesBySigsegvWithoutAReport) {
    SKIP_UNDER_ASAN();
    auto r = run_program("rt", {"null"});
    EXPECT_EQ(r.term_signal, SIGSEGV);
    // The empty output separates an ordinary bad access from an overflow, which would have printed
    // a report and aborted.
    EXPECT_EQ(r.err, "");
}

TEST(StackOverflow, SigsegvSentByKillKillsTheProcess) {
    SKIP_UNDER_ASAN();
    std::string path = std::string(KELP_TEST_PROGRAMS_DIR) + "/rt";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::execl(path.c_str(), path.c_str(), "sleep", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent closes its copy of the write end before reading, so a child that fails to start
    // gives end of file instead of a read that blocks forever.
    char buf[6] = {};
    ASSERT_EQ(::read(out[0], buf, sizeof buf), 6);  // "ready\n": the runtime is set up
    ::close(out[0]);
    ::kill(pid, SIGSEGV);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // `WTERMSIG` has a meaning only for a child killed by a signal, hence the assertion first.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

}  // namespace
