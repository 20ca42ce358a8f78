// error: format string refers to more arguments than were given
#include "core/src/fmt/fmt.h"

void f(kelp::core::fmt::Write& w) { (void)KELP_WRITE(w, "{} and {}", 1); }
