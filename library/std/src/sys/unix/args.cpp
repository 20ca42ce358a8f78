#include "std/src/sys/unix/args.h"

#include <cstring>

#include "std/src/sys_common/mutex.h"

namespace kelp::std::sys::unix::args {

namespace {
constinit sys_common::mutex::StaticMutex LOCK;
constinit isize ARGC = 0;
constinit const char* const* ARGV = nullptr;

// The dynamic loader calls the entries of `.init_array` with the process's argc, argv and envp
// before the program's own code runs, in shared objects as in executables: this is how the
// arguments are known without the program handing them over.
void really_init(int argc, char** argv, char**) { init(argc, argv); }

using InitFn = void (*)(int, char**, char**);
[[gnu::used, gnu::section(".init_array")]] constinit const InitFn ARGV_INIT_ARRAY = really_init;
}  // namespace

Args::Args(Vec<ffi::os_str::OsString> items) : items_(::std::move(items)), back_(items_.len()) {}
Option<ffi::os_str::OsString> Args::next() {
    if (front_ == back_) return None;
    return ::std::move(items_[front_++]);
}
Option<ffi::os_str::OsString> Args::next_back() {
    if (front_ == back_) return None;
    return ::std::move(items_[--back_]);
}
::std::span<const ffi::os_str::OsString> Args::remaining() const { return items_.as_slice().subspan(front_, len()); }

void init(isize argc, const char* const* argv) {
    auto guard = LOCK.lock();
    ARGC = argc;
    ARGV = argv;
}

void cleanup() {
    auto guard = LOCK.lock();
    ARGC = 0;
    ARGV = nullptr;
}

Args args() {
    Vec<ffi::os_str::OsString> items;
    {
        auto guard = LOCK.lock();
        items.reserve(ARGC > 0 ? static_cast<usize>(ARGC) : 0);
        for (isize i = 0; i < ARGC && ARGV != nullptr; ++i) {
            const char* a = ARGV[i];
            if (a == nullptr) break;
            items.push(ffi::os_str::OsString::from_vec(
                Vec<u8>::from(::std::span<const u8>(reinterpret_cast<const u8*>(a), ::std::strlen(a)))));
        }
    }
    return Args(::std::move(items));
}

}  // namespace kelp::std::sys::unix::args
