// Whether debug output shows a character as is: assigned and neither a control, format,
// surrogate, private-use nor separator character (U+0020 excepted).
#pragma once

#include "core/src/primitive.h"

namespace kelp::core::unicode::printable {
KELP_API bool is_printable(char_t c);
}  // namespace kelp::core::unicode::printable
