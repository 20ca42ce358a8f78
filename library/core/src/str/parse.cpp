/*
 * Parses a bool by comparing the whole text with two literals, and formats the resulting error,
 * which holds no data, as fixed text.
 */
#include "core/src/str/parse.h"

#include "core/src/fmt/builders.h"

namespace kelp::core::str {

::kelp::str error::ParseBoolError::description() const { return "failed to parse bool"; }

::kelp::Result<bool, ParseBoolError> FromStr<bool>::from_str(::kelp::str text) {
    if (text == "true") return ::kelp::Ok(true);
    if (text == "false") return ::kelp::Ok(false);
    // Empty text, "True" and "true " all end here.
    return ::kelp::Err(ParseBoolError{});
}

}  // namespace kelp::core::str

namespace kelp::core::fmt {
Result Display<core::str::ParseBoolError>::fmt(const core::str::ParseBoolError&, Formatter& f) {
    return f.pad("provided string was not `true` or `false`");
}
Result Debug<core::str::ParseBoolError>::fmt(const core::str::ParseBoolError&, Formatter& f) {
    // The class has no `_priv` member; this output is spelled by hand.
    return f.debug_struct("ParseBoolError").field("_priv", Unit{}).finish();
}
}  // namespace kelp::core::fmt
