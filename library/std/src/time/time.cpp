#include "std/src/time/time.h"

namespace kelp::std::time::detail {

void instant_later(Location loc) { core::panicking::panic("supplied instant is later than self", loc); }
void overflow_adding_to_instant() { core::panicking::panic("overflow when adding duration to instant"); }
void overflow_subtracting_from_instant() { core::panicking::panic("overflow when subtracting duration from instant"); }

}  // namespace kelp::std::time::detail
