/*
 * Funnels the panic entry points into `panic_fmt`, which wraps message and location in a
 * `PanicInfo` and calls `kelp_begin_unwind`. The helpers differ only in how they build their
 * `Arguments`.
 */
#include "core/src/panicking/panicking.h"

#include "core/src/fmt/fmt.h"
#include "core/src/panic/panic_info.h"

namespace kelp::core::panicking {

void panic_fmt(const fmt::Arguments& args, Location loc) {
    // `info` stores the addresses of `args` and `loc`, so it must not be used after this frame is
    // gone.
    panic::PanicInfo info = panic::PanicInfo::internal_constructor(&args, loc);
    kelp_begin_unwind(&info);
}

void panic(::kelp::str msg, Location loc) {
    const ::kelp::str pieces[1] = {msg};
    panic_fmt(fmt::Arguments::new_plain(pieces, {}), loc);
}

void panic_bounds_check(usize index, usize len, Location loc) {
    // The length is printed first, the reverse of the parameter order: index 7 with len 3 reads
    // "the len is 3 but the index is 7".
    panic_fmt(KELP_FORMAT_ARGS("index out of bounds: the len is {} but the index is {}", len, index), loc);
}

namespace detail {

void panic_usize2(::kelp::str a, usize x, ::kelp::str b, usize y, ::kelp::str c, Location loc) {
    panic_fmt(KELP_FORMAT_ARGS("{}{}{}{}{}", a, x, b, y, c), loc);
}

void panic_usize1(::kelp::str a, usize x, ::kelp::str b, Location loc) {
    panic_fmt(KELP_FORMAT_ARGS("{}{}{}", a, x, b), loc);
}

void panic_fragments(const ::kelp::str* fragments, usize count, Location loc) {
    constexpr usize MAX = 8;
    // Both arrays hold MAX entries, so fragments past the eighth are dropped.
    if (count > MAX) count = MAX;
    ::kelp::str pieces[MAX];
    fmt::ArgumentV1 args[MAX];
    for (usize i = 0; i < count; ++i) args[i] = fmt::ArgumentV1::new_<fmt::Display>(fragments[i]);
    panic_fmt(fmt::Arguments::new_plain({pieces, count}, {args, count}), loc);
}

}  // namespace detail

}  // namespace kelp::core::panicking
