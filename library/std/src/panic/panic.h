// Catching panics and restarting them.
#pragma once

#include "std/src/panicking/panicking.h"

namespace kelp::std::panic {

// Calls f(); its value, or the payload of a panic that left f. The panic counts are as before.
template <class F>
auto catch_unwind(F&& f) {
    return panicking::try_(::std::forward<F>(f));
}

// Continues unwinding with a payload (typically one that `catch_unwind` returned). The hook
// does not run: nothing is printed.
[[noreturn]] inline void resume_unwind(Box<Any> payload) { panicking::kelp_panic_without_hook(::std::move(payload)); }

}  // namespace kelp::std::panic
