// Formatting: the engine `write`, `Formatter` with its filling operations, the sink interface
// `Write`, the formatting traits with the forms of numbers, the debug builders and the
// compile-time format strings (KELP_FORMAT_ARGS, KELP_WRITE, KELP_PANIC, KELP_ASSERT,
// KELP_ASSERT_EQ, KELP_UNREACHABLE).
#pragma once

#include "core/src/fmt/arguments.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/debug.h"
#include "core/src/fmt/float.h"
#include "core/src/fmt/format_string.h"
#include "core/src/fmt/formatter.h"
#include "core/src/fmt/macros.h"
#include "core/src/fmt/num.h"
#include "core/src/fmt/parts.h"
#include "core/src/fmt/traits.h"
