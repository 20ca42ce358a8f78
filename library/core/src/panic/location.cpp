#include "core/src/panic/location.h"

#include "core/src/fmt/fmt.h"

namespace kelp::core::fmt {

Result Display<panic::Location>::fmt(const panic::Location& loc, Formatter& f) {
    return KELP_WRITE(f, "{}:{}:{}", loc.file(), loc.line(), loc.column());
}

Result Debug<panic::Location>::fmt(const panic::Location& loc, Formatter& f) {
    // TODO(builders): the debug-struct builder, which also gives the multi-line `{:#?}` form.
    return KELP_WRITE(f, "Location {{ file: {:?}, line: {:?}, col: {:?} }}", loc.file(), loc.line(), loc.column());
}

}  // namespace kelp::core::fmt
