// `FpCategory`: the class of a floating-point value.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"

namespace kelp::core::num {

enum class FpCategory : u8 { Nan, Infinite, Zero, Subnormal, Normal };

}  // namespace kelp::core::num

namespace kelp::core::fmt {
// The variant's name ("Subnormal").
template <>
struct Debug<core::num::FpCategory> {
    KELP_API static Result fmt(core::num::FpCategory c, Formatter& f);
};
}  // namespace kelp::core::fmt
