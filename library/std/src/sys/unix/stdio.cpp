/*
 * Moves bytes between the caller's buffers and descriptors 0, 1 and 2. Each stream read or write
 * makes one system call, so it may transfer less than asked and the caller has to continue from
 * the returned count. The output streams share two descriptor helpers, and every stream transfer
 * ends in the same errno conversion. The raw stderr writer bypasses that path: it loops by itself
 * and reports nothing back.
 */
#include "std/src/sys/unix/stdio.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>

namespace kelp::std::sys::unix::stdio {

// The slices go to the kernel as they are.
static_assert(sizeof(io::IoSlice) == sizeof(::iovec) && alignof(io::IoSlice) == alignof(::iovec));
static_assert(sizeof(io::IoSliceMut) == sizeof(::iovec) && alignof(io::IoSliceMut) == alignof(::iovec));
// Size and alignment would still match with pointer and length swapped, so the field offsets are
// pinned too.
static_assert(offsetof(::iovec, iov_base) == offsetof(io::detail::IoVec, iov_base) &&
              offsetof(::iovec, iov_len) == offsetof(io::detail::IoVec, iov_len));

namespace {
// Single transfers are capped where the kernel's signed count would overflow; gathering calls at
// the kernel's own limit of slices.
constexpr usize READ_LIMIT = static_cast<usize>(SSIZE_MAX);
constexpr usize MAX_IOV = 1024;

// Takes the call's return value directly, so that nothing runs in between that could change errno.
// Zero stays Ok(0), which for a read into a non-empty buffer means end of input.
io::Result<usize> result_of(ssize_t n) {
    if (n < 0) return Err(io::Error::last_os_error());
    return Ok(static_cast<usize>(n));
}

io::Result<usize> write_fd(int fd, ::std::span<const u8> buf) {
    return result_of(::write(fd, buf.data(), buf.size() < READ_LIMIT ? buf.size() : READ_LIMIT));
}

io::Result<usize> writev_fd(int fd, ::std::span<const io::IoSlice> bufs) {
    // Of 1500 slices the first 1024 are passed on, and the returned count covers just those.
    usize n = bufs.size() < MAX_IOV ? bufs.size() : MAX_IOV;
    return result_of(::writev(fd, reinterpret_cast<const ::iovec*>(bufs.data()), static_cast<int>(n)));
}
}  // namespace

io::Result<usize> Stdin::read(::std::span<u8> buf) {
    return result_of(::read(0, buf.data(), buf.size() < READ_LIMIT ? buf.size() : READ_LIMIT));
}

io::Result<usize> Stdin::read_vectored(::std::span<io::IoSliceMut> bufs) {
    usize n = bufs.size() < MAX_IOV ? bufs.size() : MAX_IOV;
    return result_of(::readv(0, reinterpret_cast<const ::iovec*>(bufs.data()), static_cast<int>(n)));
}

io::Initializer Stdin::initializer() const { return io::Initializer::nop(); }

io::Result<usize> Stdout::write(::std::span<const u8> buf) { return write_fd(1, buf); }
io::Result<usize> Stdout::write_vectored(::std::span<const io::IoSlice> bufs) { return writev_fd(1, bufs); }
bool Stdout::is_write_vectored() const { return true; }
io::Result<Unit> Stdout::flush() { return Ok(); }

io::Result<usize> Stderr::write(::std::span<const u8> buf) { return write_fd(2, buf); }
io::Result<usize> Stderr::write_vectored(::std::span<const io::IoSlice> bufs) { return writev_fd(2, bufs); }
bool Stderr::is_write_vectored() const { return true; }
io::Result<Unit> Stderr::flush() { return Ok(); }

bool is_ebadf(const io::Error& e) {
    Option<i32> code = e.raw_os_error();
    return code.is_some() && *code == EBADF;
}

void write_stderr_raw(::std::span<const u8> bytes) {
    const u8* p = bytes.data();
    usize n = bytes.size();
    while (n > 0) {
        ssize_t w = ::write(2, p, n);
        // An interrupted write has moved no bytes, so the same range is tried again.
        if (w < 0 && errno == EINTR) continue;
        // Stopping on zero as well keeps a write without progress from looping forever.
        if (w <= 0) return;
        p += w;
        n -= static_cast<usize>(w);
    }
}

}  // namespace kelp::std::sys::unix::stdio
