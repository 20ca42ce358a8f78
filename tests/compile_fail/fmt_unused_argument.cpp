// error: an argument is never used by the format string
#include "core/src/fmt/fmt.h"

void f(kelp::core::fmt::Write& w) { (void)KELP_WRITE(w, "{}", 1, 2); }
