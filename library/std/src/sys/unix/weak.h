// Run-time lookup of an optional C symbol: `Weak<F>` names a function of the C library that may be
// missing on older systems; the lookup (dlsym in the global scope) happens once and is cached.
#pragma once

#include "core/src/option/option.h"
#include "core/src/sync/atomic.h"

namespace kelp::std::sys::unix::weak {

namespace detail {
// The address of `name` (len bytes including its NUL) in the global scope, or 0 when absent or
// when the name has a NUL before its end.
KELP_API usize fetch(const char* name, usize len);
}  // namespace detail

// `constinit Weak<int (*)(int)> FOO("foo");`. F is a function pointer type.
template <class F>
class Weak {
public:
    template <usize N>
    constexpr explicit Weak(const char (&name)[N]) : name_(name), len_(N) {}
    Weak(const Weak&) = delete;
    Weak& operator=(const Weak&) = delete;

    // The function, or none when the symbol is absent.
    Option<F> get() const {
        usize a = addr_.load(core::sync::atomic::Ordering::Acquire);
        if (KELP_UNLIKELY(a == 1)) a = initialize();
        if (a == 0) return None;
        return reinterpret_cast<F>(a);
    }

private:
    // Concurrent first callers may each look it up; they store the same answer.
    usize initialize() const {
        usize a = detail::fetch(name_, len_);
        addr_.store(a, core::sync::atomic::Ordering::Release);
        return a;
    }
    const char* name_;
    usize len_;
    // 1: not looked up yet; 0: absent; otherwise the address.
    mutable core::sync::atomic::Atomic<usize> addr_{1};
};

}  // namespace kelp::std::sys::unix::weak
