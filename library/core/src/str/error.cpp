/*
 * Renders a `Utf8Error` as a message or a debug struct, reading it through its accessors, so a
 * stored length of 0 appears as none.
 */
#include "core/src/str/error.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/debug.h"
#include "core/src/fmt/fmt.h"

namespace kelp::core::fmt {

Result Display<core::str::error::Utf8Error>::fmt(const core::str::error::Utf8Error& e, Formatter& f) {
    Option<u8> len = e.error_len();
    // Bytes 61 FF give "invalid utf-8 sequence of 1 bytes from index 1".
    if (len.is_some()) return KELP_WRITE(f, "invalid utf-8 sequence of {} bytes from index {}", *len, e.valid_up_to());
    return KELP_WRITE(f, "incomplete utf-8 byte sequence from index {}", e.valid_up_to());
}

Result Debug<core::str::error::Utf8Error>::fmt(const core::str::error::Utf8Error& e, Formatter& f) {
    return f.debug_struct("Utf8Error").field("valid_up_to", e.valid_up_to()).field("error_len", e.error_len()).finish();
}

}  // namespace kelp::core::fmt
