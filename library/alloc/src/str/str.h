// Operations on text that produce new, owned strings: lower- and upper-casing.
#pragma once

#include "alloc/src/string/string.h"
#include "core/src/str/str_type.h"

namespace kelp::alloc::str {

// The text with every character lower-cased; a capital sigma at the end of a word becomes the
// final sigma U+03C2, elsewhere U+03C3.
KELP_API String to_lowercase(::kelp::str s);
// The text with every character upper-cased (U+00DF becomes "SS"); no contextual rules.
KELP_API String to_uppercase(::kelp::str s);

}  // namespace kelp::alloc::str
