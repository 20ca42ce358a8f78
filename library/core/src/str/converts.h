// Checked conversion of bytes to text.
#pragma once

#include <span>

#include "core/src/str/validations.h"

namespace kelp::core::str::converts {

// The bytes as text when they are valid UTF-8, else the `Utf8Error` saying where and how they
// fail. The text borrows the bytes.
KELP_API Result<::kelp::str, Utf8Error> from_utf8(::std::span<const u8> bytes);

// As `from_utf8`, for bytes the caller may keep modifying: the view is over the same memory, so
// the caller must keep any later writes through `bytes` valid UTF-8 while the view is in use.
KELP_API Result<::kelp::str, Utf8Error> from_utf8_mut(::std::span<u8> bytes);

}  // namespace kelp::core::str::converts

namespace kelp {
using core::str::converts::from_utf8;
}
