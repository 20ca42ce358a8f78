#include "alloc/src/string/string.h"

namespace kelp::alloc::string::detail {

void truncate_not_boundary(Location loc) {
    core::panicking::panic("assertion failed: self.is_char_boundary(new_len)", loc);
}

}  // namespace kelp::alloc::string::detail
