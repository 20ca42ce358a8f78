/*
 * Ends the process through the Unix layer's internal abort, with no clean-up first.
 */
#include "std/src/process/abort.h"

#include "std/src/sys/unix/unix.h"

namespace kelp::std::process {

void abort() { sys::unix::abort_internal(); }

}  // namespace kelp::std::process
