// The program's environment: command-line arguments, environment variables, the working
// directory, the executable's path, the home and temporary directories, and ':'-separated path
// lists.
#pragma once

#include "std/src/error/error.h"
#include "std/src/path/path.h"
#include "std/src/sys/unix/args.h"
#include "std/src/sys/unix/os.h"

namespace kelp::std::env {

using ffi::os_str::OsStr;
using ffi::os_str::OsString;
using path::Path;
using path::PathBuf;

// The arguments as OS strings, from either end.
class ArgsOs : public core::iter::RangeFor<ArgsOs> {
public:
    // Out of line, as the snapshots' own members are: the element vectors stay in the library.
    KELP_API explicit ArgsOs(sys::unix::args::Args inner);
    Option<OsString> next() { return inner_.next(); }
    Option<OsString> next_back() { return inner_.next_back(); }
    usize len() const { return inner_.len(); }
    const sys::unix::args::Args& inner() const { return inner_; }

private:
    sys::unix::args::Args inner_;
};

// The arguments as text, from either end. Reaching one that is not valid UTF-8 panics with
// "called `Result::unwrap()` on an `Err` value" and the argument's debug form.
class Args : public core::iter::RangeFor<Args> {
public:
    KELP_API explicit Args(ArgsOs inner);
    KELP_API Option<String> next();
    KELP_API Option<String> next_back();
    usize len() const { return inner_.len(); }
    const ArgsOs& inner() const { return inner_; }

private:
    ArgsOs inner_;
};

// Copies of the arguments the process was started with; later changes are not seen.
KELP_API ArgsOs args_os();
KELP_API Args args();

// Why `var` found no text.
class KELP_API VarError final : public error::Error {
public:
    enum class Kind : u8 { NotPresent, NotUnicode };
    static VarError not_present() { return VarError(Kind::NotPresent, OsString()); }
    static VarError not_unicode(OsString raw) { return VarError(Kind::NotUnicode, ::std::move(raw)); }

    Kind kind() const { return kind_; }
    // The value that is not UTF-8 (empty for NotPresent).
    const OsString& raw() const { return raw_; }
    VarError clone() const { return VarError(kind_, raw_.clone()); }
    friend bool operator==(const VarError& a, const VarError& b) { return a.kind_ == b.kind_ && a.raw_ == b.raw_; }

    // "environment variable not found" / "environment variable was not valid unicode".
    ::kelp::str description() const override;
    // The description, with ": {raw:?}" after the second.
    core::fmt::Result fmt(core::fmt::Formatter& f) const override;
    // `NotPresent` or `NotUnicode("raw")`.
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override;

private:
    VarError(Kind k, OsString raw) : kind_(k), raw_(::std::move(raw)) {}
    Kind kind_;
    OsString raw_;
};

// A copy of the variable's value, none when unset. Panics with "failed to get environment
// variable `{key:?}`: {error}" when the key holds a NUL.
KELP_API Option<OsString> var_os(OsStr key);
inline Option<OsString> var_os(::kelp::str key) { return var_os(OsStr::new_(key)); }
// The value as text: `NotPresent` when unset, `NotUnicode(raw)` when not UTF-8. Panics as
// `var_os`.
KELP_API Result<String, VarError> var(OsStr key);
inline Result<String, VarError> var(::kelp::str key) { return var(OsStr::new_(key)); }

// Sets the variable, overwriting it. Panics with "failed to set environment variable `{key:?}`
// to `{value:?}`: {error}" when the C library refuses (an empty key, a key with '=' or a NUL).
KELP_API void set_var(OsStr key, OsStr value);
inline void set_var(::kelp::str key, ::kelp::str value) { set_var(OsStr::new_(key), OsStr::new_(value)); }
// Removes the variable. Panics with "failed to remove environment variable `{key:?}`: {error}"
// when the C library refuses.
KELP_API void remove_var(OsStr key);
inline void remove_var(::kelp::str key) { remove_var(OsStr::new_(key)); }

// A snapshot of every variable, in the environment's order.
class VarsOs : public core::iter::RangeFor<VarsOs> {
public:
    KELP_API explicit VarsOs(sys::unix::os::Env inner);
    Option<::std::pair<OsString, OsString>> next() { return inner_.next(); }

private:
    sys::unix::os::Env inner_;
};

// The same as text. Reaching a name or value that is not valid UTF-8 panics with "called
// `Result::unwrap()` on an `Err` value" and its debug form.
class Vars : public core::iter::RangeFor<Vars> {
public:
    KELP_API explicit Vars(VarsOs inner);
    KELP_API Option<::std::pair<String, String>> next();

private:
    VarsOs inner_;
};

KELP_API VarsOs vars_os();
KELP_API Vars vars();

// The pieces of a ':'-separated list such as PATH, empty pieces included ("a::b" gives a, the
// empty path and b; "" gives one empty path).
using sys::unix::os::SplitPaths;
inline SplitPaths split_paths(OsStr s) { return sys::unix::os::split_paths(s); }
inline SplitPaths split_paths(::kelp::str s) { return split_paths(OsStr::new_(s)); }

// A piece that holds the separator. Display "path segment contains separator `:`".
class KELP_API JoinPathsError final : public error::Error {
public:
    // "failed to join paths".
    ::kelp::str description() const override;
    core::fmt::Result fmt(core::fmt::Formatter& f) const override;
    // "JoinPathsError".
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override;
};

namespace detail {
inline OsStr piece_of(OsStr s) { return s; }
inline OsStr piece_of(::kelp::str s) { return OsStr::new_(s); }
inline OsStr piece_of(const OsString& s) { return s.as_os_str(); }
inline OsStr piece_of(const String& s) { return OsStr::new_(s.as_str()); }
inline OsStr piece_of(Path p) { return p.as_os_str(); }
inline OsStr piece_of(const PathBuf& p) { return p.as_os_str(); }
}  // namespace detail

// The pieces joined with ':', for a PATH-like variable; `JoinPathsError` when a piece holds ':'.
// Takes any range of paths or OS strings.
template <class Range>
Result<OsString, JoinPathsError> join_paths(const Range& pieces) {
    OsString joined;
    bool first = true;
    for (const auto& p : pieces) {
        if (!sys::unix::os::join_paths_push(joined, detail::piece_of(p), first)) return Err(JoinPathsError());
        first = false;
    }
    return Ok(::std::move(joined));
}

// The working directory.
inline io::Result<PathBuf> current_dir() { return sys::unix::os::getcwd(); }
// Changes the working directory of the whole process.
inline io::Result<Unit> set_current_dir(Path p) { return sys::unix::os::chdir(p); }
// The path of the running executable.
inline io::Result<PathBuf> current_exe() { return sys::unix::os::current_exe(); }
// HOME when set (even empty), else the password database's home of the user; none when neither
// gives one.
inline Option<PathBuf> home_dir() { return sys::unix::os::home_dir(); }
// TMPDIR when set (even empty), else "/tmp".
inline PathBuf temp_dir() { return sys::unix::os::temp_dir(); }

// What this build of the library runs on.
namespace consts {
inline constexpr ::kelp::str ARCH = "x86_64";
inline constexpr ::kelp::str FAMILY = "unix";
inline constexpr ::kelp::str OS = "linux";
inline constexpr ::kelp::str DLL_PREFIX = "lib";
inline constexpr ::kelp::str DLL_SUFFIX = ".so";
inline constexpr ::kelp::str DLL_EXTENSION = "so";
inline constexpr ::kelp::str EXE_SUFFIX = "";
inline constexpr ::kelp::str EXE_EXTENSION = "";
}  // namespace consts

}  // namespace kelp::std::env

namespace kelp::core::fmt {
// `Args { inner: ["a", "b"] }` with the items not yet taken; `ArgsOs { .. }` likewise.
template <>
struct Debug<std::env::ArgsOs> {
    KELP_API static Result fmt(const std::env::ArgsOs& a, Formatter& f);
};
template <>
struct Debug<std::env::Args> {
    KELP_API static Result fmt(const std::env::Args& a, Formatter& f);
};
// "VarsOs { .. }" and "Vars { .. }".
template <>
struct Debug<std::env::VarsOs> {
    KELP_API static Result fmt(const std::env::VarsOs& v, Formatter& f);
};
template <>
struct Debug<std::env::Vars> {
    KELP_API static Result fmt(const std::env::Vars& v, Formatter& f);
};
}  // namespace kelp::core::fmt

namespace kelp {
template <>
struct is_trivially_relocatable<std::env::VarError> : ::std::true_type {};
}  // namespace kelp
