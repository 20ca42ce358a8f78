// error: invalid format string: unmatched `}` found
#include "core/src/fmt/fmt.h"

void f(kelp::core::fmt::Write& w) { (void)KELP_WRITE(w, "a } b"); }
