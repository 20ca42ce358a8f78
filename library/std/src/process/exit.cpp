/*
 * Ends the process in a fixed order: runtime clean-up, the single-thread exit gate, then the
 * platform exit with the caller's code.
 */
#include "std/src/process/exit.h"

#include "std/src/sys/unix/os.h"
#include "std/src/sys_common/sys_common.h"

namespace kelp::std::process {

void exit(i32 code) {
    sys_common::cleanup();
    sys_common::unique_thread_exit();
    sys::unix::os::exit(code);
}

}  // namespace kelp::std::process
