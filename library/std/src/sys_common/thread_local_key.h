// Process-wide keys of the POSIX thread-specific data interface: `StaticKey`, created on first
// use (constinit, never deleted), and `Key`, an owned key.
#pragma once

#include "core/src/primitive.h"
#include "core/src/sync/atomic.h"
#include "std/src/sys/unix/thread_local_key.h"

namespace kelp::std::sys_common::thread_local_key {

namespace imp = sys::unix::thread_local_key;
// The destructor the key machinery calls at thread exit with a slot's last non-null value.
using Dtor = imp::Dtor;

class StaticKey {
public:
    constexpr explicit StaticKey(Dtor dtor) : dtor_(dtor) {}
    StaticKey(const StaticKey&) = delete;
    StaticKey& operator=(const StaticKey&) = delete;

    // The calling thread's slot.
    void* get() { return imp::get(key()); }
    // Stores into the calling thread's slot; the C library's result (0 on success).
    int set(void* value) { return imp::set(key(), value); }
    // The POSIX key, created on first use. Creation failure is an equality-assertion panic.
    imp::Key key() {
        usize k = key_.load(core::sync::atomic::Ordering::Relaxed);
        if (KELP_LIKELY(k != 0)) return static_cast<imp::Key>(k);
        return lazy_init();
    }

private:
    // Key number 0 is never stored: 0 means "not created yet".
    KELP_API imp::Key lazy_init();
    core::sync::atomic::Atomic<usize> key_{0};
    Dtor dtor_;
};

// An owned POSIX key. Keys are never deleted: dropping it does nothing.
class Key {
public:
    // Creation failure is an equality-assertion panic.
    KELP_API explicit Key(Dtor dtor);
    void* get() const { return imp::get(key_); }
    int set(void* value) const { return imp::set(key_, value); }
    imp::Key raw() const { return key_; }

private:
    imp::Key key_;
};

}  // namespace kelp::std::sys_common::thread_local_key
