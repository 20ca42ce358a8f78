#include "std/src/panicking/panicking.h"

namespace kelp::std::panicking {

void begin_panic(::kelp::str msg, Location loc) { core::panicking::detail::report_and_abort(&msg, 1, loc); }

}  // namespace kelp::std::panicking
