// Local stand-in for UTF-8 validation until core::str::converts::from_utf8 is available here;
// callers switch to it and this file goes away.
#pragma once

#include <span>

#include "core/src/str/str_type.h"

namespace kelp::std::io::detail {

bool is_utf8(::std::span<const u8> bytes);
// The bytes as text; panics as an unwrap of a failed conversion would.
::kelp::str str_from_utf8_or_panic(::std::span<const u8> bytes);

}  // namespace kelp::std::io::detail
