#include "core/src/str/error.h"

#include "core/src/fmt/fmt.h"

namespace kelp::core::fmt {

Result Display<core::str::error::Utf8Error>::fmt(const core::str::error::Utf8Error& e, Formatter& f) {
    Option<u8> len = e.error_len();
    if (len.is_some()) return KELP_WRITE(f, "invalid utf-8 sequence of {} bytes from index {}", *len, e.valid_up_to());
    return KELP_WRITE(f, "incomplete utf-8 byte sequence from index {}", e.valid_up_to());
}

Result Debug<core::str::error::Utf8Error>::fmt(const core::str::error::Utf8Error& e, Formatter& f) {
    // Written out until the debug builders are shared here; `{:#?}` gets the one-line form too.
    Option<u8> len = e.error_len();
    if (len.is_some())
        return KELP_WRITE(f, "Utf8Error {{ valid_up_to: {}, error_len: Some({}) }}", e.valid_up_to(), *len);
    return KELP_WRITE(f, "Utf8Error {{ valid_up_to: {}, error_len: None }}", e.valid_up_to());
}

}  // namespace kelp::core::fmt
