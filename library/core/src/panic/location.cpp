/*
 * Renders a panic location in two forms: Display joins file, line and column with colons, as in
 * a.cpp:7:3, while Debug writes a struct through the formatter's builder.
 */
#include "core/src/panic/location.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/fmt.h"

namespace kelp::core::fmt {

Result Display<panic::Location>::fmt(const panic::Location& loc, Formatter& f) {
    return KELP_WRITE(f, "{}:{}:{}", loc.file(), loc.line(), loc.column());
}

Result Debug<panic::Location>::fmt(const panic::Location& loc, Formatter& f) {
    return f.debug_struct("Location").field("file", loc.file()).field("line", loc.line()).field("col", loc.column()).finish();
}

}  // namespace kelp::core::fmt
