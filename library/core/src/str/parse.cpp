#include "core/src/str/parse.h"

namespace kelp::core::str {

::kelp::str error::ParseBoolError::description() const { return "failed to parse bool"; }

::kelp::Result<bool, ParseBoolError> FromStr<bool>::from_str(::kelp::str text) {
    if (text == "true") return ::kelp::Ok(true);
    if (text == "false") return ::kelp::Ok(false);
    return ::kelp::Err(ParseBoolError{});
}

}  // namespace kelp::core::str
