// error: must have an unsigned integer type
#include "core/src/fmt/fmt.h"

void f(kelp::core::fmt::Write& w) { (void)KELP_WRITE(w, "{:.*}", -1, "text"); }
