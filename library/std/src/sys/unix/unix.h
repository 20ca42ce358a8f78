// The Unix platform layer's shared helpers: start-up, Linux error numbers as I/O error kinds, and
// the conversion of C library return values into results.
#pragma once

#include <type_traits>

#include "core/src/meta/meta.h"
#include "std/src/io/error.h"

namespace kelp::std::sys::unix {

// Platform start-up, before the program's main: descriptors 0 to 2 that are closed are opened on
// "/dev/null" (the process aborts when that fails), and SIGPIPE is ignored so that writing to a
// closed pipe reports EPIPE.
KELP_API void init();
// Platform clean-up at shutdown: forgets the captured arguments, then releases the main thread's
// alternate signal stack (only when called on the main thread, whose stack it is).
KELP_API void cleanup();
// Ends the process at once through the C library's `abort` (SIGABRT), without clean-up.
[[noreturn]] KELP_API void abort_internal();

// The category of a Linux error number; numbers without a category give `Other`.
KELP_API io::ErrorKind decode_error_kind(i32 errno_value);

// -1 becomes the calling thread's `errno` as an error; any other value is the result.
template <class T>
    requires(::std::is_signed_v<T> && ::std::is_integral_v<T> && (sizeof(T) == 4 || sizeof(T) == 8))
io::Result<T> cvt(T value) {
    if (value == -1) return Err(io::Error::last_os_error());
    return Ok(value);
}

// Calls `operation` and converts its result as `cvt` does, calling again for as long as that
// fails with `Interrupted`.
template <class F>
auto cvt_r(F&& operation) -> io::Result<::kelp::core::meta::call_result<F&>> {
    for (;;) {
        auto r = cvt(operation());
        if (r.is_err() && r.error().kind() == io::ErrorKind::Interrupted) continue;
        return r;
    }
}

// For functions that return an error number instead of setting `errno`: 0 is success, anything
// else that number as an `Os` error.
KELP_API io::Result<Unit> cvt_nz(i32 error);

}  // namespace kelp::std::sys::unix
