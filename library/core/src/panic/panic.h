// What panics carry: the source location, the information handed to panic hooks, and the
// payload interface through which the unwinder takes a panic's value.
#pragma once

#include "core/src/panic/box_me_up.h"
#include "core/src/panic/location.h"
#include "core/src/panic/panic_info.h"
