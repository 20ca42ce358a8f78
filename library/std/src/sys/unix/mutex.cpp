#include "std/src/sys/unix/mutex.h"

#include "std/src/sys/unix/unix.h"

namespace kelp::std::sys::unix::mutex {

namespace {
// A pthread call reports its error as the return value; `errno` is not set.
void check(int r) { (void)cvt_nz(r).unwrap(); }

void init_with_type(pthread_mutex_t* m, int type) {
    pthread_mutexattr_t attr;
    check(::pthread_mutexattr_init(&attr));
    // The attribute object is destroyed even when a later step panics.
    struct Destroy {
        pthread_mutexattr_t* a;
        ~Destroy() { (void)::pthread_mutexattr_destroy(a); }
    } destroy{&attr};
    check(::pthread_mutexattr_settype(&attr, type));
    check(::pthread_mutex_init(m, &attr));
}
}  // namespace

void Mutex::init() { init_with_type(&inner_, PTHREAD_MUTEX_NORMAL); }

void ReentrantMutex::init() { init_with_type(&inner_, PTHREAD_MUTEX_RECURSIVE); }

}  // namespace kelp::std::sys::unix::mutex
