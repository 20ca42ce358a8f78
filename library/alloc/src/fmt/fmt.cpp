/*
 * Builds a String from format arguments by appending each piece through a writer that borrows it.
 */
#include "alloc/src/fmt/fmt.h"

namespace kelp::alloc::fmt {

core::fmt::Result StringWriter::write_str(::kelp::str text) {
    s_->push_str(text);
    return Ok();
}

core::fmt::Result StringWriter::write_char(char32_t c) {
    s_->push(c);
    return Ok();
}

String format(const core::fmt::Arguments& args, Location loc) {
    String out = String::with_capacity(args.estimated_capacity());
    StringWriter w(out);
    // The writer's own methods return Ok, so an error here starts in a formatting implementation.
    core::fmt::write(w, args).expect("a formatting trait implementation returned an error", loc);
    return out;
}

}  // namespace kelp::alloc::fmt
