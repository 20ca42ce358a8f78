// error: an Arguments from KELP_FORMAT_ARGS must not be copied
#include "core/src/fmt/fmt.h"

void f(int x) {
    kelp::core::fmt::Arguments a = KELP_FORMAT_ARGS("{}", x);
    (void)a;
}
