/*
 * Turns C library calls about the environment, directories and the process into owned values and
 * typed errors. Slices become C strings through `run_with_cstr`, whose error is the position of a
 * NUL byte; each caller maps that to its own error type. The environment functions hold one lock
 * while they touch C library memory and copy what they need before releasing it. `home_dir` and
 * `temp_dir` build on `getenv` and fall back when the variable is unset.
 */
#include "std/src/sys/unix/os.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/src/fmt/fmt.h"
#include "alloc/src/fmt/fmt.h"
#include "core/src/str/converts.h"
#include "std/src/sys/unix/fs.h"
#include "std/src/sys_common/small_c_string.h"

// The XSI-conforming strerror_r; the plain name is the GNU variant under _GNU_SOURCE.
extern "C" int __xpg_strerror_r(int errnum, char* buf, ::std::size_t buflen);

namespace kelp::std::sys::unix::os {

using sys_common::small_c_string::run_with_cstr;

Env::Env(Vec<EnvPair> items) : items_(::std::move(items)) {}
// Moves the pair out and advances `front_`, so `remaining` shows only entries not yet handed out.
Option<EnvPair> Env::next() {
    if (front_ == items_.len()) return None;
    return ::std::move(items_[front_++]);
}
::std::span<const EnvPair> Env::remaining() const { return items_.as_slice().subspan(front_); }

i32 errno_() { return errno; }

void set_errno(i32 value) { errno = value; }

String error_string(i32 code) {
    char buf[128] = {};
    if (__xpg_strerror_r(code, buf, sizeof buf) < 0) core::panicking::panic("strerror_r failure");
    // A positive result (unknown number, short buffer) still leaves usable text in the buffer.
    usize n = ::std::strlen(buf);
    ::std::span<const u8> bytes(reinterpret_cast<const u8*>(buf), n);
    // The unwrap panics if the C library's message is not valid UTF-8.
    return String::from(core::str::converts::from_utf8(bytes).unwrap());
}

namespace {
constinit sys_common::mutex::StaticMutex ENV_LOCK;

// Copies the bytes without the terminating NUL. The length is set only after the copy, so the
// vector never counts unwritten bytes.
OsString copy_c_string(const char* s) {
    usize n = ::std::strlen(s);
    Vec<u8> v = Vec<u8>::with_capacity(n);
    if (n != 0) ::std::memcpy(v.as_mut_ptr(), s, n);
    v.set_len(n);
    return OsString::from_vec(::std::move(v));
}
}  // namespace

sys_common::mutex::StaticMutexGuard env_lock() { return ENV_LOCK.lock(); }

// Splits each entry at the first '=' after its first byte. "A=b=c" has n = 5 and at = 1, giving
// name "A" and the 3-byte value "b=c"; "=A=b" has at = 2, giving name "=A" and value "b".
Env env() {
    Vec<EnvPair> out;
    {
        auto guard = env_lock();
        char** e = environ;
        for (; e != nullptr && *e != nullptr; ++e) {
            const u8* entry = reinterpret_cast<const u8*>(*e);
            usize n = ::std::strlen(*e);
            if (n == 0) continue;
            // The search starts at the second byte, so a name may begin with '='.
            const void* eq = n > 1 ? ::std::memchr(entry + 1, '=', n - 1) : nullptr;
            if (eq == nullptr) continue;
            usize at = static_cast<usize>(static_cast<const u8*>(eq) - entry);
            out.push(EnvPair(OsString::from_vec(Vec<u8>::from(::std::span<const u8>(entry, at))),
                             OsString::from_vec(Vec<u8>::from(::std::span<const u8>(entry + at + 1, n - at - 1)))));
        }
    }
    return Env(::std::move(out));
}

String env_error_text(const EnvError& e) {
    if (e.kind == EnvError::Kind::Nul)
        return KELP_FORMAT("nul byte found in provided data at position: {}", e.nul_position);
    return KELP_FORMAT("{}", io::Error::from_raw_os_error(e.code));
}

namespace {
EnvError nul_at(usize pos) { return EnvError{EnvError::Kind::Nul, pos, 0}; }
}  // namespace

// A key with a NUL never reaches the C library: the closure does not run and `out` stays none. An
// unset variable also gives none, so only `*error` tells the two apart.
Option<OsString> getenv(OsStr key, Option<EnvError>* error) {
    Option<OsString> out;
    Result<Unit, usize> r = run_with_cstr(key.as_bytes(), [&](const char* k) {
        auto guard = env_lock();
        // Copied before the lock is released: a concurrent setenv may free the value.
        if (const char* v = ::getenv(k)) out.emplace(copy_c_string(v));
        return Unit{};
    });
    if (KELP_UNLIKELY(r.is_err())) *error = nul_at(r.error());
    return out;
}

// The two conversions nest, so there are two layers of result: the outer error is a NUL in the
// key, the inner one a NUL in the value. Each position counts from the start of its own string.
Result<Unit, EnvError> setenv(OsStr key, OsStr value) {
    Result<Result<Unit, EnvError>, usize> r = run_with_cstr(key.as_bytes(), [&](const char* k) {
        Result<Result<Unit, EnvError>, usize> inner = run_with_cstr(value.as_bytes(), [&](const char* v) {
            i32 code = 0;
            {
                auto guard = env_lock();
                // `errno` is saved while the guard is still alive, since releasing the lock could
                // overwrite it.
                if (::setenv(k, v, 1) != 0) code = errno;
            }
            if (code != 0) return Result<Unit, EnvError>(Err(EnvError{EnvError::Kind::Os, 0, code}));
            return Result<Unit, EnvError>(Ok());
        });
        if (inner.is_err()) return Result<Unit, EnvError>(Err(nul_at(inner.error())));
        return ::std::move(inner).unwrap_unchecked();
    });
    if (r.is_err()) return Err(nul_at(r.error()));
    return ::std::move(r).unwrap_unchecked();
}

Result<Unit, EnvError> unsetenv(OsStr key) {
    Result<i32, usize> r = run_with_cstr(key.as_bytes(), [](const char* k) {
        auto guard = env_lock();
        // The return value is computed before the guard is destroyed, so `errno` is read before
        // the unlock; 0 stands for success.
        return ::unsetenv(k) != 0 ? errno : 0;
    });
    if (r.is_err()) return Err(nul_at(r.error()));
    if (r.value() != 0) return Err(EnvError{EnvError::Kind::Os, 0, r.value()});
    return Ok();
}

// A colon ends the current piece and promises another, so "a:" gives "a" and then "", and an empty
// list gives one empty piece. `done_` is needed because a zero `len_` alone does not mean the end.
Option<path::PathBuf> SplitPaths::next() {
    if (done_) return None;
    // The length test keeps a possibly null pointer of an empty slice away from `memchr`.
    const u8* colon = len_ ? static_cast<const u8*>(::std::memchr(ptr_, ':', len_)) : nullptr;
    usize n = colon ? static_cast<usize>(colon - ptr_) : len_;
    path::PathBuf piece = path::PathBuf::from(path::Path::from_bytes({ptr_, n}));
    if (colon) {
        ptr_ += n + 1;
        len_ -= n + 1;
    } else {
        done_ = true;
    }
    return piece;
}

bool join_paths_push(OsString& joined, OsStr piece, bool first) {
    ::std::span<const u8> b = piece.as_bytes();
    // The check comes before any push, so a refused piece leaves no stray separator behind.
    if (!b.empty() && ::std::memchr(b.data(), ':', b.size()) != nullptr) return false;
    if (!first) joined.push(OsStr::new_(":"));
    joined.push(piece);
    return true;
}

// The vector's length stays 0 while the C library writes into its spare capacity, and is set from
// the NUL-terminated result only on success. ERANGE means the buffer was too small and is the only
// error that is retried.
io::Result<path::PathBuf> getcwd() {
    Vec<u8> buf = Vec<u8>::with_capacity(512);
    for (;;) {
        char* p = reinterpret_cast<char*>(buf.as_mut_ptr());
        if (::getcwd(p, buf.capacity()) != nullptr) {
            buf.set_len(::std::strlen(p));
            buf.shrink_to_fit();
            return Ok(path::PathBuf::from(OsString::from_vec(::std::move(buf))));
        }
        i32 code = errno;
        if (code != ERANGE) return Err(io::Error::from_raw_os_error(code));
        // Grow by the buffer's own amortised rule: reserving one more than the capacity doubles.
        buf.reserve(buf.capacity() + 1);
    }
}

io::Result<Unit> chdir(path::Path p) {
    Result<i32, usize> r = run_with_cstr(p.as_bytes(), [](const char* c) { return ::chdir(c) != 0 ? errno : 0; });
    if (r.is_err()) return Err(fs::detail::nul_in_path());
    if (r.value() != 0) return Err(io::Error::from_raw_os_error(r.value()));
    return Ok();
}

io::Result<path::PathBuf> current_exe() {
    io::Result<path::PathBuf> r = fs::readlink("/proc/self/exe");
    // Only a missing link gets the /proc message; other errors, such as denied permission, pass
    // through unchanged.
    if (r.is_err() && r.error().kind() == io::ErrorKind::NotFound)
        return Err(io::Error::new_(io::ErrorKind::Other, "no /proc/self/exe available. Is /proc mounted?"));
    return r;
}

namespace {
// Gives up on a password entry whose buffer would have to grow past this.
constexpr usize MAX_PASSWD_BUFFER = 1 << 20;
}  // namespace

Option<path::PathBuf> home_dir() {
    // Required by `getenv` but not read: the fixed key holds no NUL.
    Option<EnvError> error;
    Option<OsString> home = getenv(OsStr::new_("HOME"), &error);
    if (home.is_some()) return path::PathBuf::from(::std::move(*home));
    long configured = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // `sysconf` returns -1 when it has no suggestion, and the search then starts at 512 bytes.
    usize size = configured < 0 ? 512 : static_cast<usize>(configured);
    Vec<u8> buf = Vec<u8>::with_capacity(size);
    for (;;) {
        struct passwd record;
        struct passwd* result = nullptr;
        int rc = ::getpwuid_r(::getuid(), &record, reinterpret_cast<char*>(buf.as_mut_ptr()), buf.capacity(), &result);
        // A zero `rc` with a null `result` means the user has no entry, which ends in none below.
        // `pw_dir` points into `buf`, so the path must be copied out before the buffer goes away.
        if (rc == 0 && result != nullptr)
            return path::PathBuf::from(path::Path::from_bytes(
                {reinterpret_cast<const u8*>(result->pw_dir), ::std::strlen(result->pw_dir)}));
        // A record larger than the suggested size is retried with twice the room.
        if (rc != ERANGE || buf.capacity() >= MAX_PASSWD_BUFFER) return None;
        // The length is 0, so this asks for twice the old capacity in total. The limit is tested
        // before growing: from 512 bytes, eleven doublings reach 1048576, and an ERANGE at that
        // size gives up.
        buf.reserve_exact(buf.capacity() * 2);
    }
}

path::PathBuf temp_dir() {
    Option<EnvError> error;
    Option<OsString> dir = getenv(OsStr::new_("TMPDIR"), &error);
    if (dir.is_some()) return path::PathBuf::from(::std::move(*dir));
    return path::PathBuf::from(path::Path("/tmp"));
}

usize page_size() { return static_cast<usize>(::sysconf(_SC_PAGESIZE)); }

u32 getpid() { return static_cast<u32>(::getpid()); }

u32 getppid() { return static_cast<u32>(::getppid()); }

void exit(i32 code) { ::exit(code); }

}  // namespace kelp::std::sys::unix::os
