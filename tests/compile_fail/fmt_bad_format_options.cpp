// error: invalid format string: expected `}` after the format spec
#include "core/src/fmt/fmt.h"

void f(kelp::core::fmt::Write& w) { (void)KELP_WRITE(w, "{:q}", 1); }
