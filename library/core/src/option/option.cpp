#include "core/src/option/option.h"

#include "core/src/fmt/fmt.h"

namespace kelp::core::option {

// Formatted, so that the payload is a copy: the caller's text need not outlive the panic.
void expect_failed(::kelp::str msg, Location loc) { core::panicking::panic_fmt(KELP_FORMAT_ARGS("{}", msg), loc); }

}  // namespace kelp::core::option
