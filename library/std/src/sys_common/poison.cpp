/*
 * Supplies the lock error texts from plain functions that the header's formatting templates share,
 * whatever the guard type; the two display texts go through pad, so width and precision apply.
 */
#include "std/src/sys_common/poison.h"

namespace kelp::std::sys_common::poison::detail {

core::fmt::Result fmt_poison_error_debug(core::fmt::Formatter& f) {
    return core::fmt::Debug<::kelp::str>::fmt("PoisonError { inner: .. }", f);
}

core::fmt::Result fmt_poison_error_display(core::fmt::Formatter& f) {
    return f.pad("poisoned lock: another thread panicked while holding it");
}

core::fmt::Result fmt_would_block_display(core::fmt::Formatter& f) {
    return f.pad("try_lock failed because the operation would block");
}

}  // namespace kelp::std::sys_common::poison::detail
