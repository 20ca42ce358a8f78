// Unix process basics: `errno` and the C library's error messages, the environment under its
// process-wide lock, the working directory, the executable's path, the home directory, the page
// size and process ids.
#pragma once

#include <utility>

#include "alloc/src/string/string.h"
#include "std/src/ffi/os_str.h"
#include "std/src/io/error.h"
#include "std/src/path/path.h"
#include "std/src/sys_common/mutex.h"

namespace kelp::std::sys::unix::os {

using ffi::os_str::OsStr;
using ffi::os_str::OsString;

// The calling thread's current `errno`.
KELP_API i32 errno_();
// Sets the calling thread's `errno`.
KELP_API void set_errno(i32 value);

// The C library's message for an error number, e.g. "No such file or directory" for 2. Numbers
// without a message give the C library's "Unknown error N". Panics with "strerror_r failure"
// when the C library reports a failure.
KELP_API String error_string(i32 code);

// Locks the environment lock, which every read or change of the C library's environment in this
// library holds (and so does starting a child process). Unlocked when the guard ends.
KELP_API sys_common::mutex::StaticMutexGuard env_lock();

// One environment entry.
using EnvPair = ::std::pair<OsString, OsString>;

// A snapshot of the environment, owned, in the C library's order.
class Env {
public:
    // Out of line: the pair moves and slicing would otherwise be compiled by every includer.
    KELP_API explicit Env(Vec<EnvPair> items);
    KELP_API Option<EnvPair> next();
    KELP_API ::std::span<const EnvPair> remaining() const;

private:
    Vec<EnvPair> items_;
    usize front_ = 0;
};

// Copies every entry of the environment under the lock. Empty entries and entries without '='
// after their first byte are skipped; a name may begin with '='.
KELP_API Env env();

// Why a key or value cannot be handed to the C library.
struct EnvError {
    enum class Kind : u8 { Nul, Os } kind;
    usize nul_position;  // for Nul
    i32 code;            // for Os: the error number
};
// The error's text: the NUL position's message or the OS error's display form.
KELP_API String env_error_text(const EnvError& e);

// A copy of the variable's value, none when unset. A key with a NUL gives none and sets
// `*error` (left untouched otherwise). An out-parameter rather than a nested result: this is the
// hot path of every variable read.
KELP_API Option<OsString> getenv(OsStr key, Option<EnvError>* error);
// `setenv(key, value, 1)` / `unsetenv(key)` under the lock.
KELP_API Result<Unit, EnvError> setenv(OsStr key, OsStr value);
KELP_API Result<Unit, EnvError> unsetenv(OsStr key);

// The pieces of a ':'-separated list, empty ones included; yields `PathBuf`s.
class SplitPaths : public core::iter::RangeFor<SplitPaths> {
public:
    explicit SplitPaths(OsStr s) : ptr_(s.as_bytes().data()), len_(s.len()) {}
    KELP_API Option<path::PathBuf> next();

private:
    const u8* ptr_;
    usize len_;
    bool done_ = false;
};
inline SplitPaths split_paths(OsStr s) { return SplitPaths(s); }
// Appends `piece` to a ':'-joined list (a ':' first unless it is the first piece); false, with
// nothing appended, when the piece itself holds a ':'.
KELP_API bool join_paths_push(OsString& joined, OsStr piece, bool first);

// The working directory, from a buffer of 512 bytes grown until the path fits.
KELP_API io::Result<path::PathBuf> getcwd();
KELP_API io::Result<Unit> chdir(path::Path p);
// The target of "/proc/self/exe"; kind `Other` "no /proc/self/exe available. Is /proc mounted?"
// when it does not exist.
KELP_API io::Result<path::PathBuf> current_exe();
// HOME when set (even empty), else the password database's entry for the real user id.
KELP_API Option<path::PathBuf> home_dir();
// TMPDIR when set (even empty), else "/tmp".
KELP_API path::PathBuf temp_dir();

KELP_API usize page_size();
KELP_API u32 getpid();
KELP_API u32 getppid();
// The C library's `exit`: its own exit handlers run; never returns.
[[noreturn]] KELP_API void exit(i32 code);

}  // namespace kelp::std::sys::unix::os
