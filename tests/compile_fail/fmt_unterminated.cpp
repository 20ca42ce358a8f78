// error: invalid format string: expected `}` but the string ended
#include "core/src/fmt/fmt.h"

void f(kelp::core::fmt::Write& w) { (void)KELP_WRITE(w, "value {:>5", 1); }
