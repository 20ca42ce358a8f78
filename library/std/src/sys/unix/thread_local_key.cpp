/*
 * Creates a pthread key and asserts success, so no caller receives an unset key.
 */
#include "std/src/sys/unix/thread_local_key.h"

#include "core/src/fmt/fmt.h"

namespace kelp::std::sys::unix::thread_local_key {

Key create(Dtor dtor) {
    Key k;
    KELP_ASSERT_EQ(::pthread_key_create(&k, dtor), 0);
    return k;
}

}  // namespace kelp::std::sys::unix::thread_local_key
