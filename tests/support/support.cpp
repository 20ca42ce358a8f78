/*
 * Runs child programs for tests, checks panics and manages a temporary directory per test.
 * run_program forks a child with three pipes on its standard descriptors, lets drain feed and
 * collect them, filters the error text, and only then reaps the child. For panics, QuietPanics
 * swaps in a hook that stores the location per thread, and check_panic quotes that location when
 * the payload is wrong.
 */
#include "support/support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace kelp_test {

namespace {
// Takes over all three descriptors and loops until both output pipes reach end of file; -1 marks
// one already closed. Unsent input doesn't keep the loop alive.
void drain(int out_fd, int err_fd, int in_fd, const ::std::string& input, ChildResult& r) {
    size_t written = 0;
    // With nothing to send, closing at once gives the child end of file on its standard input.
    if (in_fd >= 0 && input.empty()) {
        ::close(in_fd);
        in_fd = -1;
    }
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == in_fd) {
                ssize_t w = ::write(in_fd, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                // A failed write, such as EPIPE after the child closed its input, abandons the
                // rest without ending the collection of output.
                if (w <= 0 || written == input.size()) {
                    ::close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            char buf[4096];
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            bool is_out = fds[i].fd == out_fd;
            if (got > 0) {
                (is_out ? r.out : r.err).append(buf, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                (is_out ? out_fd : err_fd) = -1;
            }
        }
    }
    if (in_fd >= 0) ::close(in_fd);
}

// Under AddressSanitizer a refused huge allocation prints a warning line of its own
// ("==PID==WARNING: AddressSanitizer failed to allocate ..."); it is not the program's output.
void drop_sanitizer_notes(::std::string& err) {
    ::std::string kept;
    size_t pos = 0;
    while (pos < err.size()) {
        size_t end = err.find('\n', pos);
        end = end == ::std::string::npos ? err.size() : end + 1;
        // A line goes only if it starts with "==" and holds "Sanitizer" before its own end. For
        // "==7== XSanitizer\nboom\n" only "boom\n" stays; a match found in a later line lies at or
        // past end and doesn't count.
        if (err.compare(pos, 2, "==") != 0 || err.find("Sanitizer", pos) >= end) kept.append(err, pos, end - pos);
        pos = end;
    }
    err.swap(kept);
}
}  // namespace

ChildResult run_program(const ::std::string& name, const ::std::vector<::std::string>& args,
                        const ::std::string& input) {
    ChildResult r;
    ::std::string path = ::std::string(KELP_TEST_PROGRAMS_DIR) + "/" + name;
    int out[2], err[2], in[2];
    // Close-on-exec keeps the child from holding the write end of its own input, which would hide
    // end of file; dup2 clears the flag on 0, 1 and 2.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) return r;
    ::signal(SIGPIPE, SIG_IGN);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ::close(in[0]);
    // Must precede waitpid, since a child stuck on a full pipe would never exit. The parent's
    // write ends are closed above, or end of file would never arrive.
    drain(out[0], err[0], in[1], input, r);
    drop_sanitizer_notes(r.err);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A failed execv shows up here as exit code 127.
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.term_signal = WTERMSIG(status);
    return r;
}

namespace {
thread_local ::std::string LAST_PANIC_LOCATION;
}

// The old hook is taken before the new one is set, so nested objects must be destroyed in reverse
// order.
QuietPanics::QuietPanics() : previous_(::kelp::std::panicking::take_hook()) {
    ::kelp::std::panicking::set_hook([](const ::kelp::PanicInfo& info) {
        const ::kelp::Location& loc = info.location().unwrap();
        LAST_PANIC_LOCATION = ::std::string(loc.file().view()) + ":" + ::std::to_string(loc.line()) + ":" +
                              ::std::to_string(loc.column());
    });
}

QuietPanics::~QuietPanics() { ::kelp::std::panicking::set_hook(::std::move(previous_)); }

::std::string QuietPanics::last_location() { return LAST_PANIC_LOCATION; }

::testing::AssertionResult check_panic(const char* statement, ::kelp::Result<::kelp::Unit, ::kelp::Box<::kelp::Any>> outcome,
                                       ::std::string_view expected) {
    if (outcome.is_ok())
        return ::testing::AssertionFailure() << "`" << statement << "` returned instead of panicking with \""
                                             << expected << "\"";
    // text borrows from this payload, which outcome keeps alive until the return.
    const ::kelp::Box<::kelp::Any>& payload = outcome.error();
    ::std::string_view text;
    if (auto s = payload.downcast_ref<::kelp::str>())
        text = s->view();
    else if (auto owned = payload.downcast_ref<::kelp::String>())
        text = owned->as_str().view();
    else
        return ::testing::AssertionFailure() << "`" << statement << "` panicked with a payload that is not text, at "
                                             << QuietPanics::last_location();
    if (text == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "`" << statement << "` panicked with \"" << text << "\" instead of \""
                                         << expected << "\", at " << QuietPanics::last_location();
}

void TempDir::SetUp() {
    const char* base = ::getenv("TMPDIR");
    ::std::string tmpl = ::std::string(base && *base ? base : "/tmp") + "/kelp-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so tmpl holds the real name afterwards; on
    // failure the assertion returns before dir_ is set.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
}

// The error_code overload reports a failed removal without throwing.
void TempDir::TearDown() {
    ::std::error_code ec;
    ::std::filesystem::remove_all(dir_, ec);
}

}  // namespace kelp_test
