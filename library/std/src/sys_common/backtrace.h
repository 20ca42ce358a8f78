// The panic side of backtraces: whether a panic report prints one (from KELP_BACKTRACE, read
// once per process) and the marker frame that ends the short form of a backtrace.
#pragma once

#include "core/src/primitive.h"

namespace kelp::std::sys_common::backtrace {

// How much of a backtrace to print.
enum class PrintFmt : u8 { Short, Full };

// What a panic report prints after its line.
struct KelpBacktrace {
    enum class Kind : u8 { Print, Disabled, RuntimeDisabled };
    Kind kind;
    PrintFmt format;  // for Print

    static constexpr KelpBacktrace print(PrintFmt f) { return {Kind::Print, f}; }
    static constexpr KelpBacktrace disabled() { return {Kind::Disabled, PrintFmt::Short}; }
    static constexpr KelpBacktrace runtime_disabled() { return {Kind::RuntimeDisabled, PrintFmt::Short}; }
    friend constexpr bool operator==(KelpBacktrace, KelpBacktrace) = default;
};

// The KELP_BACKTRACE setting: unset or "0" → RuntimeDisabled, "full" → Print(Full), any other
// value → Print(Short). The environment is read on first use and the answer cached.
KELP_API KelpBacktrace kelp_backtrace_env();

}  // namespace kelp::std::sys_common::backtrace

extern "C" {
// Calls f(data). Its frame marks where the program's own code begins (the entry runs main inside
// it), so that printed backtraces can stop below it.
KELP_API void __kelp_begin_short_backtrace(void (*f)(void*), void* data);
// Calls f(data). Its frame marks where the library's panic machinery begins, so that printed
// backtraces can stop above it.
KELP_API void __kelp_end_short_backtrace(void (*f)(void*), void* data);
}
