// `ReentrantMutex<T>`: a recursive mutex owning a value, for state that code running under the
// lock may lock again (the standard streams). Guards give shared access only: interior
// mutability (a RefCell) inside is how holders write.
#pragma once

#include <utility>

#include "core/src/mem/mem.h"
#include "core/src/option/option.h"
#include "std/src/sys/unix/mutex.h"

namespace kelp::std::sys_common::remutex {

template <class T>
class ReentrantMutex;

// One hold of a ReentrantMutex, released when destroyed. Move-only; a moved-from guard releases
// nothing.
template <class T>
class [[nodiscard]] ReentrantMutexGuard {
public:
    ReentrantMutexGuard(ReentrantMutexGuard&& o) noexcept : lock_(::kelp::core::mem::replace(o.lock_, nullptr)) {}
    ReentrantMutexGuard(const ReentrantMutexGuard&) = delete;
    ReentrantMutexGuard& operator=(ReentrantMutexGuard&&) = delete;
    ~ReentrantMutexGuard() {
        if (lock_ != nullptr) lock_->inner_.unlock();
    }
    const T& operator*() const { return lock_->data_; }
    const T* operator->() const { return &lock_->data_; }

private:
    friend class ReentrantMutex<T>;
    explicit ReentrantMutexGuard(const ReentrantMutex<T>* m) : lock_(m) {}
    const ReentrantMutex<T>* lock_;
};

// Created with its platform mutex as zero bytes; `init` must run once, after the value reached
// its final address (for a lazily created static: `SyncOnceCell::get_or_init_pin`), before the
// first `lock`. It never moves afterwards: copying and moving are deleted.
template <class T>
class ReentrantMutex {
public:
    constexpr explicit ReentrantMutex(T value) : data_(::std::move(value)) {}
    template <class... A>
    constexpr explicit ReentrantMutex(::std::in_place_t, A&&... args) : data_(::std::forward<A>(args)...) {}
    ReentrantMutex(const ReentrantMutex&) = delete;
    ReentrantMutex& operator=(const ReentrantMutex&) = delete;
    ~ReentrantMutex() { inner_.destroy(); }

    // Panics with the unwrapped OS error when the C library refuses.
    void init() { inner_.init(); }
    // Blocks until acquired; the holding thread may lock again, and each guard releases once.
    ReentrantMutexGuard<T> lock() const {
        inner_.lock();
        return ReentrantMutexGuard<T>(this);
    }
    // None when another thread holds it.
    Option<ReentrantMutexGuard<T>> try_lock() const {
        if (!inner_.try_lock()) return None;
        return Option<ReentrantMutexGuard<T>>(ReentrantMutexGuard<T>(this));
    }

private:
    friend class ReentrantMutexGuard<T>;
    mutable sys::unix::mutex::ReentrantMutex inner_;
    T data_;
};

}  // namespace kelp::std::sys_common::remutex
