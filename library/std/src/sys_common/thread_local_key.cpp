#include "std/src/sys_common/thread_local_key.h"

#include "core/src/sync/atomic.h"
#include "std/src/sys_common/util.h"

namespace kelp::std::sys_common::thread_local_key {

imp::Key StaticKey::lazy_init() {
    imp::Key k = imp::create(dtor_);
    if (k == 0) {
        // 0 marks an uncreated key here, so a key numbered 0 cannot be kept: take another one.
        imp::Key k2 = imp::create(dtor_);
        imp::destroy(k);
        k = k2;
        if (k == 0) util::abort("assertion failed: key != 0");
    }
    usize expected = 0;
    if (key_.compare_exchange_strong(expected, k, core::sync::atomic::Ordering::SeqCst, core::sync::atomic::Ordering::SeqCst)) return k;
    // Another thread created it first: use theirs.
    imp::destroy(k);
    return static_cast<imp::Key>(expected);
}

Key::Key(Dtor dtor) : key_(imp::create(dtor)) {}

}  // namespace kelp::std::sys_common::thread_local_key
