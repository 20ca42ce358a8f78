#include "std/src/sys_common/thread_local_key.h"

#include "core/src/fmt/fmt.h"
#include "std/src/sys_common/util.h"
#include "core/src/sync/atomic.h"

namespace kelp::std::sys_common::thread_local_key {

namespace {
pthread_key_t create(Dtor dtor) {
    pthread_key_t k;
    KELP_ASSERT_EQ(::pthread_key_create(&k, dtor), 0);
    return k;
}
}  // namespace

pthread_key_t StaticKey::lazy_init() {
    pthread_key_t k = create(dtor_);
    if (k == 0) {
        // 0 marks an uncreated key here, so a key numbered 0 cannot be kept: take another one.
        pthread_key_t k2 = create(dtor_);
        (void)::pthread_key_delete(k);
        k = k2;
        if (k == 0) util::abort("assertion failed: key != 0");
    }
    usize expected = 0;
    if (key_.compare_exchange_strong(expected, k, core::sync::atomic::Ordering::SeqCst, core::sync::atomic::Ordering::SeqCst)) return k;
    // Another thread created it first: use theirs.
    (void)::pthread_key_delete(k);
    return static_cast<pthread_key_t>(expected);
}

Key::Key(Dtor dtor) : key_(create(dtor)) {}

}  // namespace kelp::std::sys_common::thread_local_key
