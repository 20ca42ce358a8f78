#include "core/src/option/option.h"

namespace kelp::core::option {

void expect_failed(::kelp::str msg, Location loc) { core::panicking::panic(msg, loc); }

}  // namespace kelp::core::option
