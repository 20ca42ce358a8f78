// The process's command-line arguments, captured when the library is loaded.
#pragma once

#include "std/src/ffi/os_str.h"

namespace kelp::std::sys::unix::args {

// A snapshot of the arguments, owned, walked from either end.
class Args {
public:
    explicit Args(Vec<ffi::os_str::OsString> items) : items_(::std::move(items)), back_(items_.len()) {}
    Option<ffi::os_str::OsString> next() {
        if (front_ == back_) return None;
        return ::std::move(items_[front_++]);
    }
    Option<ffi::os_str::OsString> next_back() {
        if (front_ == back_) return None;
        return ::std::move(items_[--back_]);
    }
    usize len() const { return back_ - front_; }
    // The items not yet taken.
    ::std::span<const ffi::os_str::OsString> remaining() const { return items_.as_slice().subspan(front_, len()); }

private:
    Vec<ffi::os_str::OsString> items_;
    usize front_ = 0;
    usize back_;
};

// Copies of the captured arguments (none before load-time capture or after `cleanup`).
KELP_API Args args();
// Records argc and argv; the loader's initialiser calls this before any program code runs.
KELP_API void init(isize argc, const char* const* argv);
// Forgets the arguments (at shutdown).
KELP_API void cleanup();

}  // namespace kelp::std::sys::unix::args
