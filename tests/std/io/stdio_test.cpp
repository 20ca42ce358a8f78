// The standard streams and printing, mostly in child programs (tests/programs/stdio.cpp).
#include "std/src/io/stdio.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "std/src/thread/thread.h"

#include "support/support.h"

namespace {

using kelp_test::run_program;
namespace stdio = kelp::std::io::stdio;

TEST(Stdio, LinesAreWrittenWhenCompleteAndPartialLinesWhenFlushed) {
    auto r = run_program("stdio", {"pipe_probe"});
    EXPECT_EQ(r.exit_code, 0);
    // The brackets show successive looks at the pipe: nothing while a line is incomplete, then two
    // whole lines, then "e" without a newline after a flush.
    EXPECT_EQ(r.err, "[][ab\n][cd\n][e]");
}

TEST(Stdio, OneWriteSystemCallPerLine) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    // A writable array is needed because mkstemp replaces the X characters in place; afterwards it
    // holds the real file name, which is passed to strace and later removed.
    char tmpl[] = "/tmp/kelp-strace-XXXXXX";
    int fd = ::mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The leak checker of a sanitizer build cannot run under ptrace.
    std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 strace -qq -e trace=write -e signal=none -o ") + tmpl +
                      " " + KELP_TEST_PROGRAMS_DIR + "/stdio lines >/dev/null 2>&1";
    // strace hands on the exit status of the program it traced, so zero covers both of them.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(tmpl);
    std::string line, writes;
    // Keeps calls on descriptor 1 and cuts each after its first closing parenthesis, which drops
    // the padding and the returned count. The printed texts contain no parenthesis of their own,
    // so the cut falls at the end of the arguments.
    while (std::getline(in, line))
        if (line.rfind("write(1, ", 0) == 0) writes += line.substr(0, line.find(')') + 1) + "\n";
    ::unlink(tmpl);
    EXPECT_EQ(writes, "write(1, \"line 0\\n\", 7)\nwrite(1, \"line 1\\n\", 7)\nwrite(1, \"line 2\\n\", 7)\n");
}

TEST(Stdio, APartialLineIsWrittenAtExit) {
    EXPECT_EQ(run_program("stdio", {"partial"}).out, "ab\nc");
    auto exited = run_program("stdio", {"exit_flush"});
    // The distinct exit code shows that the child left through the intended exit and did not fail
    // earlier.
    EXPECT_EQ(exited.exit_code, 4);
    // The handler registered after the flush prints unbuffered: its text is not lost.
    EXPECT_EQ(exited.out, "partial after the flush");
    // An exit from inside a formatting function keeps what the message had written before it.
    auto inside = run_program("stdio", {"exit_while_formatting"});
    EXPECT_EQ(inside.exit_code, 5);
    EXPECT_EQ(inside.out, "formatted so far, then ");
}

TEST(Stdio, PrintingWhileFormattingAndWhileHoldingTheLock) {
    // The inner print happens while the outer one is still being formatted, and its text lands
    // inside the outer line. If the same thread could not print again at that point, the child
    // would hang or fail.
    EXPECT_EQ(run_program("stdio", {"nested"}).out, "outer [inner]x end\n");
    EXPECT_EQ(run_program("stdio", {"held_lock"}).out, "printed while the lock is held\nthrough the guard\n");
    auto e = run_program("stdio", {"eprint"});
    EXPECT_EQ(e.out, "");
    EXPECT_EQ(e.err, "to stderr\n");
}

TEST(Stdio, ClosedDescriptorsSwallowWritesAndReadAsEmpty) {
    // The child reports its results on a stream that is still open, so "ok" on standard error
    // speaks for the closed standard output, and the other way round below.
    auto out = run_program("stdio", {"raw_closed_stdout"});
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.err, "ok\nok\n");
    auto err = run_program("stdio", {"raw_closed_stderr"});
    EXPECT_EQ(err.exit_code, 0);
    EXPECT_EQ(err.out, "ok\n");
    auto in = run_program("stdio", {"raw_closed_stdin"});
    EXPECT_EQ(in.exit_code, 0);
    EXPECT_EQ(in.out, "read 0\n");
}

TEST(Stdio, ReadingLinesFromStandardInput) {
    auto r = run_program("stdio", {"read_lines"}, "one\ntwo\r\n\nlast without newline");
    // The expected text covers four line endings: a plain newline, a carriage return with newline,
    // an empty line that still gets a number, and a last line with no newline. The final 0 is the
    // end of input.
    EXPECT_EQ(r.out, "1: one\n2: two\n3: \n4: last without newline\nend 0\n");
}

TEST(Stdio, ABrokenPipePanicsWithTheError) {
    std::string path = std::string(KELP_TEST_PROGRAMS_DIR) + "/stdio";
    // The pipes are built by hand because this child needs a standard output that has no reader,
    // while its standard error is still collected.
    int out[2], err[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    ::close(out[0]);  // nobody will read standard output
    pid_t pid = ::fork();
    // Between fork and exec the child restricts itself to async-signal-safe calls, as it must if
    // the parent has other threads. If exec fails it leaves with 127, which the check for 101
    // below rejects.
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execl(path.c_str(), path.c_str(), "epipe", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent's own write ends are closed by now. If err[1] were still open here, the read loop
    // would wait forever for an end of file. Reading before waiting also keeps the child from
    // blocking on a full pipe.
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = ::read(err[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    ::close(err[0]);
    int status = 0;
    // A signal can interrupt the wait, in which case it is started again; other failures end the
    // loop.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal exit also shows that SIGPIPE did not kill the child, so the write error reached the
    // printing code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 101);
    // The match stops before the source location, which would change with unrelated edits.
    EXPECT_THAT(text, testing::HasSubstr("thread 'main' panicked at 'failed printing to stdout: Broken pipe (os error 32)', "));
}

TEST(Stdio, CaptureTakesOneThreadsOutputAndPanicReport) {
    auto r = run_program("stdio", {"capture"});
    EXPECT_EQ(r.exit_code, 0);
    // The output is checked in three parts because the panic report in the middle contains a
    // source location that is not pinned here.
    EXPECT_THAT(r.out, testing::StartsWith("real line 0\nreal line 1\nreal line 2\ncapture was installed: true\n"));
    EXPECT_THAT(r.out, testing::HasSubstr("captured: captured line\ncaptured error line\nthread '<unnamed>' panicked at "
                                          "'captured panic', "));
    EXPECT_THAT(r.out, testing::EndsWith("from the nested thread\n"));
    // The captured error line and the panic report would appear here if the capture had let them
    // through.
    EXPECT_EQ(r.err, "");
}

TEST(Stdio, APanicWhileFormattingKeepsTheCapture) {
    auto r = run_program("stdio", {"capture_survives_a_panic"});
    EXPECT_EQ(r.exit_code, 0);
    // The capture is out of its cell while the arguments are formatted: the report goes to
    // standard error, the text written before the panic and the next print to the capture.
    EXPECT_EQ(r.out, "true true [before after\n]");
    EXPECT_THAT(r.err, testing::StartsWith("thread 'main' panicked at 'formatting failed', "));
}

TEST(Stdio, OutputAfterTheCleanUpIsNotBuffered) {
    // The text has no newline, so it would be lost if it were still waiting in a buffer at this
    // stage.
    EXPECT_EQ(run_program("stdio", {"after_cleanup"}).out, "late, unbuffered");
}

TEST(Stdio, APoisonedStdinLockIsUsedAnyway) {
    kelp_test::QuietPanics quiet;
    // The guard is destroyed while the panic unwinds, which is what poisons the lock. The catch
    // keeps the panic inside this test so that the next lock can be tried in the same process.
    auto r = kelp::std::panic::catch_unwind([] {
        auto lock = stdio::stdin().lock();
        kelp::core::panicking::panic("while reading");
    });
    ASSERT_TRUE(r.is_err());
    auto again = stdio::stdin().lock();
    EXPECT_EQ(KELP_FORMAT("{:?}", again).view(), "StdinLock { .. }");
}

TEST(Stdio, NoCaptureToRemoveWhenNoneWasEverInstalled) {
    // The flag belongs to the whole process, so the outcome depends on which tests ran before; the
    // check makes sense only while no capture has been installed.
    if (stdio::output_capture_used()) GTEST_SKIP() << "another test installed a capture in this process";
    EXPECT_TRUE(stdio::set_output_capture(kelp::None).is_none());
    // Passing None must not count as installing a capture.
    EXPECT_FALSE(stdio::output_capture_used());
}

TEST(Stdio, DebugForms) {
    auto in = stdio::stdin();
    auto out = stdio::stdout();
    auto err = stdio::stderr();
    EXPECT_EQ(KELP_FORMAT("{:?} {:?} {:?}", in, out, err).view(), "Stdin { .. } Stdout { .. } Stderr { .. }");
    {
        auto l = out.lock();
        auto e = err.lock();
        EXPECT_EQ(KELP_FORMAT("{:?} {:?}", l, e).view(), "StdoutLock { .. } StderrLock { .. }");
    }
    auto il = in.lock();
    // "StdinLock { .. }" has 16 characters, so a width of 18 puts two spaces in front.
    EXPECT_EQ(KELP_FORMAT("{:>18?}", il).view(), "  StdinLock { .. }");
}

}  // namespace

namespace {

// In this process, so that ThreadSanitizer sees the shared capture, the standard-output lock and
// its staging buffer used from several threads at once.
TEST(StdioThreads, ConcurrentPrintsStayWholeInOneCaptureAndOnStandardOutput) {
    namespace thread = kelp::std::thread;
    constexpr int THREADS = 4, LINES = 50;
    // A clone of this handle is installed below, while this one is kept to read the shared buffer
    // at the end.
    auto sink = stdio::LocalStream::new_(kelp::std::sync::Mutex<kelp::Vec<kelp::u8>>());
    auto previous = stdio::set_output_capture(kelp::Some(sink.clone()));
    // Spawned threads inherit the capture.
    std::vector<thread::JoinHandle<kelp::Unit>> captured;
    for (int t = 0; t < THREADS; ++t)
        captured.push_back(thread::spawn([t] {
            for (int i = 0; i < LINES; ++i) KELP_PRINTLN("thread {} line {}", t, i);
        }));
    (void)stdio::set_output_capture(std::move(previous));
    // These print to the real standard output (empty texts, so the test log stays clean).
    std::vector<thread::JoinHandle<kelp::Unit>> real;
    // The earlier capture has been put back before these threads start, so they do not inherit the
    // sink. The first group took it over when it was spawned and is not affected by the change.
    for (int t = 0; t < THREADS; ++t)
        real.push_back(thread::spawn([] {
            for (int i = 0; i < LINES; ++i) {
                KELP_PRINT("{}", "");
                // The guard is released at the end of the iteration, which lets the threads
                // alternate between printing and locking by hand.
                auto lock = kelp::std::io::stdout().lock();
                ASSERT_TRUE(lock.write_all({}).is_ok());
            }
        }));
    // Joining comes before the sink is read, so the text below is complete and no writer is still
    // running.
    for (auto& h : captured) ASSERT_TRUE(std::move(h).join().is_ok());
    for (auto& h : real) ASSERT_TRUE(std::move(h).join().is_ok());

    // This guard keeps the buffer locked while its bytes are copied into a string.
    auto bytes = stdio::detail::lock_capture(sink);
    std::string text(reinterpret_cast<const char*>(bytes->as_slice().data()), bytes->len());
    // Holds, per thread, the line number expected next. Lines of different threads may interleave
    // freely, but those of one thread must count up from 0.
    std::vector<int> next(THREADS, 0);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        int t = -1, i = -1;
        // A line torn apart by another thread's output would not yield both numbers in this form.
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        // Must stop the test on failure, because t is used as an index right after.
        ASSERT_TRUE(t >= 0 && t < THREADS) << line;
        EXPECT_EQ(i, next[t]++) << "lines of one thread keep their order";
    }
    // Reaching 50 for each thread shows that no lines are missing from the end, which the order
    // check alone would not notice.
    for (int t = 0; t < THREADS; ++t) EXPECT_EQ(next[t], LINES);
}

}  // namespace
