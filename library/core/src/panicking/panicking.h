// The panic entry points that failing code calls. A panic runs the panic hook (by default a
// report on standard error) and then unwinds to the nearest catch boundary; with none, the
// process ends.
#pragma once

#include "core/src/panic/location.h"

namespace kelp::core::fmt {
class Arguments;
}
namespace kelp::core::panic {
class PanicInfo;
}

namespace kelp::core::panicking {

// Panics with a constant message. The payload is the text itself, so it must outlive the panic:
// text built at run time goes through KELP_PANIC("{}", text), which copies it.
[[noreturn]] KELP_API void panic(::kelp::str msg, Location loc = Location::caller());

// Panics with the formatted message (see KELP_PANIC).
[[noreturn]] KELP_API void panic_fmt(const fmt::Arguments& args, Location loc = Location::caller());

// Panics with "index out of bounds: the len is {len} but the index is {index}".
[[noreturn]] KELP_API void panic_bounds_check(usize index, usize len, Location loc = Location::caller());

// Ends the process at once: "fatal runtime error: {msg}" and a line feed on standard error, then
// the C library's `abort`, without unwinding. For states no unwinding can repair (a reference
// count about to wrap). The OS layer provides it, so that the lower layers need not include it.
[[noreturn]] KELP_API void fatal_runtime_error(::kelp::str msg);

namespace detail {
// Panics with the message a + x + b + y + c, the numbers in decimal. Shared by the fixed index
// messages of the library's containers.
[[noreturn]] KELP_API void panic_usize2(::kelp::str a, usize x, ::kelp::str b, usize y, ::kelp::str c,
                                        Location loc);
// Panics with the message a + x + b.
[[noreturn]] KELP_API void panic_usize1(::kelp::str a, usize x, ::kelp::str b, Location loc);
// Panics with the concatenated fragments (at most 8) as a `String` payload: the text is copied,
// so the fragments may live in a caller's buffer.
[[noreturn]] KELP_API void panic_fragments(const ::kelp::str* fragments, usize count, Location loc);
}  // namespace detail

}  // namespace kelp::core::panicking

extern "C" {
// The panic handler (of the OS layer): picks the payload, runs the hook and unwinds. `info`
// carries a message and a location.
[[noreturn]] KELP_API void kelp_begin_unwind(const kelp::core::panic::PanicInfo* info);
}
