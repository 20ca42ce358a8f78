// error: argument type does not implement kelp::core::fmt::LowerHex
#include "core/src/fmt/fmt.h"

void f(kelp::core::fmt::Write& w) { (void)KELP_WRITE(w, "{:x}", true); }
