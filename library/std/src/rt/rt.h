// The program's entry into the runtime: what runs around `main` (descriptor repair, SIGPIPE
// ignored, stack-overflow reports, the main thread named "main", a panic turned into exit status
// 101, and the clean-up that flushes standard output).
//
// A C++ program gets the same start-up by handing its main to `run`:
//   int main(int argc, char** argv) { return kelp::std::rt::run(real_main, argc, argv); }
// Without it the program still works, but closed standard descriptors are not repaired, SIGPIPE
// keeps its default (writing to a closed pipe ends the process), a stack overflow is a bare
// SIGSEGV, a panic escaping main aborts instead of exiting with 101, and output still buffered in
// standard output at exit is lost.
#pragma once

#include <type_traits>

#include "core/src/fmt/fmt.h"
#include "core/src/meta/meta.h"
#include "core/src/result/result.h"
#include "std/src/sys_common/backtrace.h"
#include "std/src/sys_common/util.h"

namespace kelp::std::rt {

// The program's main as a borrowed function object returning the exit status; it may be called
// from any thread.
struct MainFn {
    const void* data;
    i32 (*call)(const void* data);
};

// Runs `main` with the runtime set up around it and returns its status, or 101 when it panicked
// (the panic report was printed before unwinding). The arguments were already captured when the
// library was loaded; `argc` and `argv` are not used.
KELP_API isize lang_start_internal(MainFn main, isize argc, const u8* const* argv);

namespace detail {
// "Error: {err:?}" and a line feed on standard error, for a main that returned an error.
template <class E>
void report_main_error(const E& err) {
    sys_common::util::dumb_print(KELP_FORMAT_ARGS("Error: {:?}\n", err));
}

template <class R>
i32 status_of(R&& r) {
    using T = ::std::remove_cvref_t<R>;
    if constexpr (::std::is_integral_v<T>) {
        return static_cast<i32>(r);
    } else {
        // A Result: success is 0; an error is reported and gives 1.
        if (r.is_ok()) return 0;
        report_main_error(r.error());
        return 1;
    }
}
}  // namespace detail

namespace detail {
template <class Fn>
int run_object(Fn& main, int argc, char** argv) {
    using R = ::kelp::core::meta::call_result<Fn&>;
    struct Call {
        Fn* f;
        i32 status;
    };
    auto call = [](const void* p) -> i32 {
        Call c{static_cast<Fn*>(const_cast<void*>(p)), 0};
        // The frame marks where the program's own frames begin in short backtraces.
        __kelp_begin_short_backtrace(
            [](void* d) {
                Call& c = *static_cast<Call*>(d);
                if constexpr (::std::is_void_v<R>)
                    (*c.f)();
                else
                    c.status = status_of((*c.f)());
            },
            &c);
        return c.status;
    };
    return static_cast<int>(
        lang_start_internal(MainFn{&main, call}, argc, reinterpret_cast<const u8* const*>(argv)));
}
}  // namespace detail

// Runs `main` (a function or function object returning nothing, an integer status, or a Result
// whose error has a debug form) through `lang_start_internal` and returns the exit status for the
// C `main` to return.
template <class F>
int run(F&& main, int argc = 0, char** argv = nullptr) {
    using Fn = ::std::remove_reference_t<F>;
    if constexpr (::std::is_function_v<Fn> || ::std::is_pointer_v<Fn>) {
        auto object = [&main] { return main(); };
        return detail::run_object(object, argc, argv);
    } else {
        return detail::run_object(main, argc, argv);
    }
}

}  // namespace kelp::std::rt

extern "C" {
// The entry of compiled programs: `lang_start_internal` with the main function object given as
// its data and its call.
KELP_API kelp::isize kelp_lang_start_internal(const void* main_data, kelp::i32 (*main_call)(const void*),
                                              kelp::isize argc, const kelp::u8* const* argv);
}
