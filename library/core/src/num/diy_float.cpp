#include "core/src/num/diy_float.h"

#include "core/src/fmt/macros.h"
#include "core/src/fmt/num.h"

namespace kelp::core::num::diy_float {

Fp Fp::normalize_to(i16 to) const {
    i32 edelta = static_cast<i32>(e) - to;
    KELP_ASSERT(edelta >= 0);
    u64 shifted = edelta >= 64 ? 0 : f << edelta;
    u64 back = edelta >= 64 ? 0 : shifted >> edelta;
    KELP_ASSERT_EQ(f, back);
    return Fp{shifted, to};
}

}  // namespace kelp::core::num::diy_float
