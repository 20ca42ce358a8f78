#include "std/src/sys/unix/os.h"

#include <cerrno>
#include <cstring>

#include "core/src/str/converts.h"

// The XSI-conforming strerror_r; the plain name is the GNU variant under _GNU_SOURCE.
extern "C" int __xpg_strerror_r(int errnum, char* buf, ::std::size_t buflen);

namespace kelp::std::sys::unix::os {

i32 errno_() { return errno; }

void set_errno(i32 value) { errno = value; }

String error_string(i32 code) {
    char buf[128] = {};
    if (__xpg_strerror_r(code, buf, sizeof buf) < 0) core::panicking::panic("strerror_r failure");
    // A positive result (unknown number, short buffer) still leaves usable text in the buffer.
    usize n = ::std::strlen(buf);
    ::std::span<const u8> bytes(reinterpret_cast<const u8*>(buf), n);
    return String::from(core::str::converts::from_utf8(bytes).unwrap());
}

}  // namespace kelp::std::sys::unix::os
