// The exit-handler list: functions queued to run once, in order, during the runtime's clean-up
// (standard output registers its final flush here).
#pragma once

#include "alloc/src/boxed/box_fn.h"

namespace kelp::std::sys_common::at_exit_imp {

// A handler, called once.
using Handler = BoxFn<void()>;

// The number of passes of `cleanup`: handlers queued by handlers run in the next pass, up to
// this many.
inline constexpr usize ITERS = 10;

// Queues `f`; false, with `f` dropped uncalled, once clean-up has finished.
KELP_API bool push(Handler f);

// Runs the queued handlers in registration order, without the queue's lock held, in up to ITERS
// passes; after the last pass every further `push` is refused. Must run at most once: a second
// run panics with "assertion failed: queue != DONE".
KELP_API void cleanup();

}  // namespace kelp::std::sys_common::at_exit_imp
