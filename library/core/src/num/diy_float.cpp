/*
 * Repeats the checks of `normalize_to` as assertions, so the panic names the broken one.
 */
#include "core/src/num/diy_float.h"

#include "core/src/fmt/macros.h"
#include "core/src/fmt/num.h"

namespace kelp::core::num::diy_float {

void Fp::normalize_to_failed(u64 f, i32 edelta) {
    KELP_ASSERT(edelta >= 0);
    // Shifting a u64 by 64 or more is undefined.
    u64 back = edelta >= 64 ? 0 : (f << edelta) >> edelta;
    KELP_ASSERT_EQ(f, back);
    __builtin_unreachable();
}

}  // namespace kelp::core::num::diy_float
