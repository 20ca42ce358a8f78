/*
 * Turns error numbers that the caller already holds into the I/O error types. One function picks
 * the portable category, the other wraps a returned number as a result; neither reads errno.
 */
#include "std/src/sys/unix/unix.h"

#include <cerrno>

namespace kelp::std::sys::unix {

io::ErrorKind decode_error_kind(i32 errno_value) {
    using io::ErrorKind;
    switch (errno_value) {
        case EPERM:
        case EACCES: return ErrorKind::PermissionDenied;
        case ENOENT: return ErrorKind::NotFound;
        case EINTR: return ErrorKind::Interrupted;
        // EWOULDBLOCK has the same value on Linux, so a separate case for it would be a duplicate
        // label.
        case EAGAIN: return ErrorKind::WouldBlock;
        case EEXIST: return ErrorKind::AlreadyExists;
        case EINVAL: return ErrorKind::InvalidInput;
        case EPIPE: return ErrorKind::BrokenPipe;
        case EADDRINUSE: return ErrorKind::AddrInUse;
        case EADDRNOTAVAIL: return ErrorKind::AddrNotAvailable;
        case ECONNABORTED: return ErrorKind::ConnectionAborted;
        case ECONNRESET: return ErrorKind::ConnectionReset;
        case ENOTCONN: return ErrorKind::NotConnected;
        case ETIMEDOUT: return ErrorKind::TimedOut;
        case ECONNREFUSED: return ErrorKind::ConnectionRefused;
        default: return ErrorKind::Other;
    }
}

io::Result<Unit> cvt_nz(i32 error) {
    if (error == 0) return Ok();
    // Built from the argument, because functions that return their error number need not set
    // errno.
    return Err(io::Error::from_raw_os_error(error));
}

}  // namespace kelp::std::sys::unix
