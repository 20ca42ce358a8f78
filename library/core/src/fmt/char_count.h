// Character counting and cutting of UTF-8 text for widths and precisions.
#pragma once

#include "core/src/primitive.h"

namespace kelp::core::fmt::detail {

// The number of characters of valid UTF-8 text: its bytes that are not continuation bytes
// (0x80..0xBF). Scans 16 bytes at a time.
KELP_API usize count_chars(const u8* text, usize len);
// The same, one byte at a time (the reference for tests and the tail of the fast scan).
usize count_chars_bytewise(const u8* text, usize len);
// The byte offset where character number `n` (from 0) begins, or `len` when there are at most n
// characters.
usize char_offset(const u8* text, usize len, usize n);

}  // namespace kelp::core::fmt::detail
