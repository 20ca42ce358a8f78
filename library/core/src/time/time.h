// Time spans for the whole library: `Duration` (seconds and nanoseconds) with its arithmetic and
// debug form.
#pragma once

#include "core/src/time/duration.h"
