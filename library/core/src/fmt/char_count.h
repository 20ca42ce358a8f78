// Cutting UTF-8 text at a character, for precisions. (Counting is `str::validations::count_chars`.)
#pragma once

#include "core/src/primitive.h"

namespace kelp::core::fmt::detail {

// The byte offset where character number `n` (from 0) begins, or `len` when there are at most n
// characters.
usize char_offset(const u8* text, usize len, usize n);

}  // namespace kelp::core::fmt::detail
