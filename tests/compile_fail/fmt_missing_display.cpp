// error: argument type does not implement kelp::core::fmt::Display
#include "core/src/fmt/fmt.h"

struct Opaque {};
void f(kelp::core::fmt::Write& w) { (void)KELP_WRITE(w, "{}", Opaque{}); }
