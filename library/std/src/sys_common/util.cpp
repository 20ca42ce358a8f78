#include "std/src/sys_common/util.h"

#include <unistd.h>

#include "std/src/process/abort.h"

namespace kelp::std::sys_common::util {

void dumb_print_str(::kelp::str text) {
    const char* p = text.data();
    usize n = text.len();
    while (n > 0) {
        ssize_t w = ::write(2, p, n);
        if (w <= 0) return;
        p += w;
        n -= static_cast<usize>(w);
    }
}

void abort(::kelp::str msg) {
    dumb_print_str("fatal runtime error: ");
    dumb_print_str(msg);
    dumb_print_str("\n");
    ::kelp::std::process::abort();
}

}  // namespace kelp::std::sys_common::util
