/*
 * Out-of-line panics for locks and guards whose pointer was moved away, and the debug form of a
 * timed wait's result. Mutex and RwLock guards share one of them, hence one message.
 */
#include "core/src/fmt/builders.h"
#include "std/src/panicking/panicking.h"
#include "std/src/sync/condvar.h"
#include "std/src/sync/rwlock.h"

namespace kelp::std::sync::detail {

void moved_from_guard() { panicking::begin_panic("use of a moved-from lock guard"); }
void moved_from_rwlock() { panicking::begin_panic("use of a moved-from rwlock"); }

}  // namespace kelp::std::sync::detail

namespace kelp::core::fmt {

Result Debug<std::sync::WaitTimeoutResult>::fmt(const std::sync::WaitTimeoutResult& r, Formatter& f) {
    return DebugTuple(f, "WaitTimeoutResult").field(r.timed_out()).finish();
}

}  // namespace kelp::core::fmt
