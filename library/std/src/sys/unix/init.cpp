#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/src/panicking/panicking.h"
#include "std/src/sys/unix/args.h"
#include "std/src/sys/unix/stack_overflow.h"
#include "std/src/sys/unix/unix.h"

namespace kelp::std::sys::unix {

namespace {
// A closed standard descriptor gets "/dev/null": the lowest free number is the closed one. The
// descriptor is inherited by children on purpose, as the standard descriptors always are.
void reopen_dev_null() {
    if (::open("/dev/null", O_RDWR) == -1) ::abort();
}
}  // namespace

void init() {
    ::pollfd fds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    for (;;) {
        if (::poll(fds, 3, 0) != -1) break;
        int e = errno;
        if (e == EINTR) continue;
        if (e != EINVAL) ::abort();
        // A descriptor limit below 3 makes poll refuse the request: ask each descriptor instead.
        for (int fd = 0; fd < 3; ++fd)
            if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) reopen_dev_null();
        fds[0].revents = fds[1].revents = fds[2].revents = 0;
        break;
    }
    for (const ::pollfd& p : fds)
        if (p.revents & POLLNVAL) reopen_dev_null();

    // Writing to a closed pipe then fails with EPIPE instead of ending the process.
    if (::signal(SIGPIPE, SIG_IGN) == SIG_ERR) core::panicking::panic("assertion failed: signal(SIGPIPE, SIG_IGN) != SIG_ERR");
}

void cleanup() {
    args::cleanup();
    stack_overflow::cleanup();
}

void abort_internal() { ::abort(); }

}  // namespace kelp::std::sys::unix
