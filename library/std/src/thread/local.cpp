/*
 * Holds the failure paths of thread-local variables: the panic for an access too late, and the
 * drop at thread exit.
 */
#include "std/src/thread/local.h"

#include "std/src/panicking/panicking.h"
#include "std/src/sys_common/util.h"

namespace kelp::std::thread::local::detail {

void access_failed(Location loc) {
    // The text after the colon spells out the error's debug form by hand, so keep the two in step.
    core::option::expect_failed("cannot access a Thread Local Storage value during or after destruction: AccessError",
                                loc);
}

void drop_at_exit(void (*drop)(void*), void* obj) {
    auto r = panicking::try_([&] { drop(obj); });
    if (r.is_err()) {
        // The payload may itself panic when dropped: keep it.
        (void)Box<Any>(::std::move(r).unwrap_err_unchecked()).into_raw();
        sys_common::util::abort("thread local panicked on drop");
    }
}

}  // namespace kelp::std::thread::local::detail
