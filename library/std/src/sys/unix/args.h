// The process's command-line arguments, captured when the library is loaded.
#pragma once

#include "std/src/ffi/os_str.h"

namespace kelp::std::sys::unix::args {

// A snapshot of the arguments, owned, walked from either end.
class Args {
public:
    // Out of line: the element moves and slicing would otherwise be compiled by every includer.
    KELP_API explicit Args(Vec<ffi::os_str::OsString> items);
    KELP_API Option<ffi::os_str::OsString> next();
    KELP_API Option<ffi::os_str::OsString> next_back();
    usize len() const { return back_ - front_; }
    // The items not yet taken.
    KELP_API ::std::span<const ffi::os_str::OsString> remaining() const;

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
