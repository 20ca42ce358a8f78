// Panic scenarios that end (or may end) the process; the first argument picks one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "kelp.h"

using namespace kelp::prelude;
using kelp::std::panic::catch_unwind;
namespace panicking = kelp::std::panicking;

namespace {

// Panics when armed. (A destructor that panics on every path would make the closure below
// non-throwing by C++ rules, and g++ then drops the catch boundary around it.)
struct PanicsOnDrop {
    bool armed;
    // Destructors are noexcept by default, and a panic leaving one would then end in
    // std::terminate before the library could deal with it.
    ~PanicsOnDrop() noexcept(false) {
        if (armed) kelp::core::panicking::panic("second panic, in a destructor");
    }
};

struct SetsHookOnDrop {
    ~SetsHookOnDrop() noexcept(false) {
        panicking::set_hook([](const kelp::PanicInfo&) {});
    }
};

// Flushes at once, because an abort later on would lose buffered text. Returns 0 so that main can
// return the call itself as a success status.
int say(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    // Set before any scenario runs, so that the value is in place when the first panic happens.
    if (argc > 2) ::setenv("KELP_BACKTRACE", argv[2], 1);

    if (!std::strcmp(mode, "uncaught")) kelp::core::panicking::panic("nobody catches this");
    if (!std::strcmp(mode, "twice")) {
        // The second round checks that a caught panic leaves the thread able to panic and be
        // caught again.
        for (int i = 0; i < 2; ++i) (void)catch_unwind([] { kelp::core::panicking::panic("caught"); });
        return say("done\n");
    }
    if (!std::strcmp(mode, "box_any")) {
        (void)catch_unwind([] { panicking::begin_panic(42); });
        (void)catch_unwind([] { kelp::core::panicking::panic_bounds_check(7, 3); });
        return say("done\n");
    }
    if (!std::strcmp(mode, "in_destructor")) {
        (void)catch_unwind([armed = argc > 1] {
            // Destroyed while the first panic unwinds, so the second starts before the first has
            // been caught. armed is true here, since the mode itself came from argv[1].
            PanicsOnDrop d{armed};
            kelp::core::panicking::panic("first panic");
        });
        return say("not reached\n");
    }
    if (!std::strcmp(mode, "hook_panics")) {
        // The hook runs for the first panic and panics in turn, so the second one starts inside
        // panic handling.
        panicking::set_hook([](const kelp::PanicInfo&) { kelp::core::panicking::panic("from the hook"); });
        (void)catch_unwind([] { kelp::core::panicking::panic("first panic"); });
        return say("not reached\n");
    }
    if (!std::strcmp(mode, "set_hook_while_panicking")) {
        (void)catch_unwind([] {
            // Its destructor runs during unwinding, so set_hook is called while the thread is
            // panicking.
            SetsHookOnDrop d;
            kelp::core::panicking::panic("first panic");
        });
        return say("not reached\n");
    }
    if (!std::strcmp(mode, "foreign")) {
        (void)catch_unwind([] { throw std::runtime_error("a C++ exception"); });
        return say("not reached\n");
    }
    if (!std::strcmp(mode, "swallow")) {
        (void)catch_unwind([] {
            // The handler ends the panic without rethrowing, so it never gets to catch_unwind.
            try {
                kelp::core::panicking::panic("swallowed");
            } catch (...) {
            }
        });
        return say("not reached\n");
    }
    if (!std::strcmp(mode, "rethrow")) {
        auto r = catch_unwind([] {
            try {
                kelp::core::panicking::panic("rethrown");
            } catch (...) {
                // A bare throw passes on the same exception object, so catch_unwind still sees the
                // original panic.
                throw;
            }
        });
        return say(r.is_err() ? "caught after rethrow\n" : "not caught\n");
    }
    if (!std::strcmp(mode, "resume")) {
        auto r = catch_unwind([] { kelp::std::panic::resume_unwind(Box<Any>::new_(String::from("quiet"))); });
        return say(r.is_err() ? "caught\n" : "not caught\n");
    }
    if (!std::strcmp(mode, "take_hook")) {
        panicking::Hook hook = panicking::take_hook();
        auto loc = kelp::Location::internal_constructor("src/main.kelp", 3, 9);
        kelp::str payload = "called by hand";
        kelp::PanicInfo info = kelp::PanicInfo::internal_constructor(nullptr, loc);
        // Only a reference is stored, so payload must outlive the hook call below.
        info.set_payload(kelp::AnyRef::of(payload));
        hook(info);
        return say("done\n");
    }
    // An unknown or missing mode gives 2, which sets it apart from a finished scenario.
    return 2;
}
