/*
 * Keeps the panics for time arithmetic without a result, and the text forms of clock readings and
 * of the error, out of the header's inline code.
 */
#include "std/src/time/time.h"

#include "core/src/fmt/fmt.h"

namespace kelp::std::time::detail {

void instant_later(Location loc) { core::panicking::panic("supplied instant is later than self", loc); }
// The SystemTime operators end here too, so a wall-clock overflow reports the same words; loc is
// the place of the caller's expression.
void overflow_adding_to_instant(Location loc) { core::panicking::panic("overflow when adding duration to instant", loc); }
void overflow_subtracting_from_instant(Location loc) {
    core::panicking::panic("overflow when subtracting duration from instant", loc);
}

}  // namespace kelp::std::time::detail

namespace kelp::core::fmt {

Result Debug<std::sys::unix::time::Instant>::fmt(const std::sys::unix::time::Instant& i, Formatter& f) {
    return f.debug_struct("Instant").field("tv_sec", i.t.tv_sec).field("tv_nsec", i.t.tv_nsec).finish();
}

Result Debug<std::sys::unix::time::SystemTime>::fmt(const std::sys::unix::time::SystemTime& t, Formatter& f) {
    return f.debug_struct("SystemTime").field("tv_sec", t.t.tv_sec).field("tv_nsec", t.t.tv_nsec).finish();
}

}  // namespace kelp::core::fmt

namespace kelp::std::time {

core::fmt::Result SystemTimeError::fmt(core::fmt::Formatter& f) const {
    return f.write_str("second time provided was later than self");
}

// Includes the stored duration, which the display text leaves out.
core::fmt::Result SystemTimeError::fmt_debug(core::fmt::Formatter& f) const {
    return f.debug_tuple("SystemTimeError").field(d_).finish();
}

}  // namespace kelp::std::time
