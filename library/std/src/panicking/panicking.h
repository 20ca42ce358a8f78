// Panics started by the OS layer with a plain value as payload.
#pragma once

#include "core/src/panicking/panicking.h"

namespace kelp::std::panicking {

// Panics with the text itself as payload and no message.
[[noreturn]] KELP_API void begin_panic(::kelp::str msg, Location loc = Location::caller());

}  // namespace kelp::std::panicking
