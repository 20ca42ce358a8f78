// The panic side of backtraces: whether a panic report prints one (from KELP_BACKTRACE, read
// once per process), the backtrace lock, and the marker frames that bound the short form.
#pragma once

#include "core/src/fmt/formatter.h"
#include "std/src/sys_common/mutex.h"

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

// Holds the lock of backtrace printing, capture and resolution, and records its holder.
class [[nodiscard]] BacktraceLock {
public:
    BacktraceLock(BacktraceLock&&) = delete;
    KELP_API ~BacktraceLock();

private:
    friend KELP_API BacktraceLock lock();
    explicit BacktraceLock(mutex::StaticMutexGuard g) : guard_(::std::move(g)) {}
    mutex::StaticMutexGuard guard_;
};
// Blocks until the backtrace lock is free; the holding thread must not ask again.
KELP_API BacktraceLock lock();
// Whether the calling thread holds the backtrace lock (a panic raised while printing or resolving
// a backtrace must not wait for it).
KELP_API bool lock_held_by_current_thread();

// Writes the calling thread's backtrace in `format`; the caller holds the lock. Stack walking and
// symbolisation come with the backtrace module: until then this writes nothing.
KELP_API core::fmt::Result print(core::fmt::Write& w, PrintFmt format);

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
