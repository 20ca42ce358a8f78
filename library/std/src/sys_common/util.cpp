/*
 * Writes text straight to descriptor 2 and builds the fatal-error exit on top of that. Formatted
 * output runs through a small writer that hands each fragment to the plain-string path, so the
 * message is never assembled first.
 */
#include "std/src/sys_common/util.h"

#include "core/src/fmt/fmt.h"
#include "core/src/panicking/panicking.h"
#include "std/src/process/abort.h"
#include "std/src/sys/unix/stdio.h"

namespace kelp::std::sys_common::util {

namespace {
// Each fragment straight to descriptor 2; errors end nothing, the text is best effort.
class RawStderr final : public core::fmt::Write {
public:
    core::fmt::Result write_str(::kelp::str s) override {
        dumb_print_str(s);
        return Ok();
    }
};
}  // namespace

void dumb_print_str(::kelp::str text) { sys::unix::stdio::write_stderr_raw(text.as_bytes()); }

void dumb_print(const core::fmt::Arguments& args) {
    RawStderr w;
    (void)core::fmt::write(w, args);
}

void abort(::kelp::str msg) {
    // Prefix, message and newline are separate unlocked writes, so output from other threads can
    // land between them.
    dumb_print_str("fatal runtime error: ");
    dumb_print_str(msg);
    dumb_print_str("\n");
    ::kelp::std::process::abort();
}

void abort(const core::fmt::Arguments& msg) {
    dumb_print_str("fatal runtime error: ");
    dumb_print(msg);
    dumb_print_str("\n");
    ::kelp::std::process::abort();
}

}  // namespace kelp::std::sys_common::util

namespace kelp::core::panicking {

// Gives code in the core namespace a way into the abort path above.
void fatal_runtime_error(::kelp::str msg) { ::kelp::std::sys_common::util::abort(msg); }

}  // namespace kelp::core::panicking
