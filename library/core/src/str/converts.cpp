/*
 * Runs the validator over the whole span and only then builds the text with the unchecked
 * constructor.
 */
#include "core/src/str/converts.h"

namespace kelp::core::str::converts {

Result<::kelp::str, Utf8Error> from_utf8(::std::span<const u8> bytes) {
    auto r = validations::run_utf8_validation(bytes.data(), bytes.size());
    if (r.is_err()) return Err(r.error());
    return Ok(::kelp::str::from_utf8_unchecked(bytes.data(), bytes.size()));
}

Result<::kelp::str, Utf8Error> from_utf8_mut(::std::span<u8> bytes) {
    // Only constness changes, so both functions accept and reject the same bytes.
    return from_utf8(::std::span<const u8>(bytes.data(), bytes.size()));
}

}  // namespace kelp::core::str::converts
