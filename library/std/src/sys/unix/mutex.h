// POSIX mutexes of the platform layer: `Mutex` (a normal mutex) and `ReentrantMutex` (a
// recursive one). Thin wrappers: a pthread object must stay at one address once used, so these
// can be neither copied nor moved; movable owners hold them in a heap box.
#pragma once

#include <pthread.h>

#include "core/src/primitive.h"

namespace kelp::std::sys::unix::mutex {

class Mutex {
public:
    // All zero bytes: the C library's static initialiser, usable without an `init` call.
    constexpr Mutex() : inner_(PTHREAD_MUTEX_INITIALIZER) {}
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Initialises a zeroed mutex at its final address as PTHREAD_MUTEX_NORMAL (relocking by the
    // holder deadlocks instead of being undefined). Panics with the unwrapped OS error when the
    // C library refuses.
    KELP_API void init();
    // Results of lock, unlock and destroy are not inspected: on a valid mutex they cannot fail.
    void lock() { (void)::pthread_mutex_lock(&inner_); }
    void unlock() { (void)::pthread_mutex_unlock(&inner_); }
    // True when acquired.
    bool try_lock() { return ::pthread_mutex_trylock(&inner_) == 0; }
    void destroy() { (void)::pthread_mutex_destroy(&inner_); }
    pthread_mutex_t* raw() { return &inner_; }

private:
    pthread_mutex_t inner_;
};

class ReentrantMutex {
public:
    // All zero bytes; `init` must run once the object sits at its final address.
    constexpr ReentrantMutex() : inner_{} {}
    static constexpr ReentrantMutex uninitialized() { return ReentrantMutex(); }
    ReentrantMutex(const ReentrantMutex&) = delete;
    ReentrantMutex& operator=(const ReentrantMutex&) = delete;

    // Makes it PTHREAD_MUTEX_RECURSIVE. Panics with the unwrapped OS error of the failing call.
    KELP_API void init();
    void lock() { (void)::pthread_mutex_lock(&inner_); }
    // True when acquired, also when the calling thread holds it already.
    bool try_lock() { return ::pthread_mutex_trylock(&inner_) == 0; }
    void unlock() { (void)::pthread_mutex_unlock(&inner_); }
    void destroy() { (void)::pthread_mutex_destroy(&inner_); }

private:
    pthread_mutex_t inner_;
};

}  // namespace kelp::std::sys::unix::mutex
