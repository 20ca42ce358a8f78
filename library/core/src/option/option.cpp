#include "core/src/option/option.h"

namespace kelp::core::option {

// The caller's text need not outlive the panic: the payload is a copy.
void expect_failed(::kelp::str msg, Location loc) { core::panicking::detail::report_and_abort(&msg, 1, loc); }

}  // namespace kelp::core::option
