/*
 * Gives access to program arguments and environment variables in two layers. The OS-string layer
 * wraps the platform iterators and calls, and the `String` layer wraps that one and converts each
 * item as it is taken. Text that is not valid unicode is an error value from `var`, but a panic
 * from the `String` iterators. Platform failures while reading, setting or removing a variable
 * also panic.
 */
#include "std/src/env/env.h"

#include "core/src/fmt/builders.h"

namespace kelp::std::env {

ArgsOs::ArgsOs(sys::unix::args::Args inner) : inner_(::std::move(inner)) {}
Args::Args(ArgsOs inner) : inner_(::std::move(inner)) {}
VarsOs::VarsOs(sys::unix::os::Env inner) : inner_(::std::move(inner)) {}
Vars::Vars(VarsOs inner) : inner_(::std::move(inner)) {}

ArgsOs args_os() { return ArgsOs(sys::unix::args::args()); }

Args args() { return Args(args_os()); }

// None means the arguments are used up. One that is not valid unicode panics in `unwrap`, after it
// has already been taken from the inner iterator; `args_os` avoids the conversion.
Option<String> Args::next() {
    Option<OsString> s = inner_.next();
    if (s.is_none()) return None;
    return ::std::move(*s).into_string().unwrap();
}

Option<String> Args::next_back() {
    Option<OsString> s = inner_.next_back();
    if (s.is_none()) return None;
    return ::std::move(*s).into_string().unwrap();
}

::kelp::str VarError::description() const {
    // A fixed text without the offending value, which `fmt` adds.
    return kind_ == Kind::NotPresent ? ::kelp::str("environment variable not found")
                                     : ::kelp::str("environment variable was not valid unicode");
}

core::fmt::Result VarError::fmt(core::fmt::Formatter& f) const {
    if (kind_ == Kind::NotPresent) return f.write_str("environment variable not found");
    // The value is printed in its debug form because it could not be turned into a `String`.
    return f.write_fmt(KELP_FORMAT_ARGS("environment variable was not valid unicode: {:?}", raw_));
}

core::fmt::Result VarError::fmt_debug(core::fmt::Formatter& f) const {
    if (kind_ == Kind::NotPresent) return f.write_str("NotPresent");
    return f.debug_tuple("NotUnicode").field(raw_).finish();
}

Option<OsString> var_os(OsStr key) {
    Option<sys::unix::os::EnvError> error;
    // `getenv` reports failure through `error`, apart from its result. Checking that first keeps a
    // failed lookup from passing as an unset variable, so None from here means there was no value.
    Option<OsString> value = sys::unix::os::getenv(key, &error);
    if (KELP_UNLIKELY(error.is_some()))
        core::panicking::panic_fmt(KELP_FORMAT_ARGS("failed to get environment variable `{:?}`: {}", key,
                                                    sys::unix::os::env_error_text(*error)));
    return value;
}

Result<String, VarError> var(OsStr key) {
    Option<OsString> v = var_os(key);
    if (v.is_none()) return Err(VarError::not_present());
    Result<String, OsString> s = ::std::move(*v).into_string();
    // A failed conversion hands the original OS string back, and the error takes it over, so the
    // caller can still get at the value.
    if (s.is_err()) return Err(VarError::not_unicode(::std::move(s).unwrap_err_unchecked()));
    return Ok(::std::move(s).unwrap_unchecked());
}

void set_var(OsStr key, OsStr value) {
    // The platform call has released the environment lock by now: the panic hook reads
    // KELP_BACKTRACE under the same lock.
    Result<Unit, sys::unix::os::EnvError> r = sys::unix::os::setenv(key, value);
    // There is no error result for callers to test: a refused key or value ends in a panic that
    // names both.
    if (r.is_err())
        core::panicking::panic_fmt(KELP_FORMAT_ARGS("failed to set environment variable `{:?}` to `{:?}`: {}", key,
                                                    value, sys::unix::os::env_error_text(r.error())));
}

void remove_var(OsStr key) {
    Result<Unit, sys::unix::os::EnvError> r = sys::unix::os::unsetenv(key);
    if (r.is_err())
        core::panicking::panic_fmt(KELP_FORMAT_ARGS("failed to remove environment variable `{:?}`: {}", key,
                                                    sys::unix::os::env_error_text(r.error())));
}

VarsOs vars_os() { return VarsOs(sys::unix::os::env()); }

Vars vars() { return Vars(vars_os()); }

Option<::std::pair<String, String>> Vars::next() {
    Option<::std::pair<OsString, OsString>> kv = inner_.next();
    if (kv.is_none()) return None;
    // Key and value are converted separately, and either one panics if it is not valid unicode, so
    // a single bad variable stops the whole iteration. `vars_os` yields such pairs unconverted.
    String k = ::std::move(kv->first).into_string().unwrap();
    String v = ::std::move(kv->second).into_string().unwrap();
    return ::std::pair<String, String>(::std::move(k), ::std::move(v));
}

::kelp::str JoinPathsError::description() const { return "failed to join paths"; }

core::fmt::Result JoinPathsError::fmt(core::fmt::Formatter& f) const {
    return f.write_str("path segment contains separator `:`");
}

core::fmt::Result JoinPathsError::fmt_debug(core::fmt::Formatter& f) const { return f.write_str("JoinPathsError"); }

}  // namespace kelp::std::env

namespace kelp::core::fmt {

namespace {
// Gives the span a type of its own, so that `field` can print it as a list. It borrows the strings
// and must not outlive the iterator they belong to.
struct RemainingArgs {
    ::std::span<const ::kelp::std::ffi::os_str::OsString> items;
};
}  // namespace

// Has to stand before the formatters below, whose `field` calls would otherwise instantiate the
// primary template for this type first.
template <>
struct Debug<RemainingArgs> {
    static Result fmt(const RemainingArgs& a, Formatter& f) {
        DebugList list = f.debug_list();
        for (const auto& s : a.items) list.entry(s);
        return list.finish();
    }
};

Result Debug<std::env::ArgsOs>::fmt(const std::env::ArgsOs& a, Formatter& f) {
    return f.debug_struct("ArgsOs").field("inner", RemainingArgs{a.inner().remaining()}).finish();
}

Result Debug<std::env::Args>::fmt(const std::env::Args& a, Formatter& f) {
    // Reaches through both wrappers to the platform iterator, so the list appears directly under
    // `Args` without an `ArgsOs` level between them.
    return f.debug_struct("Args").field("inner", RemainingArgs{a.inner().inner().remaining()}).finish();
}

Result Debug<std::env::VarsOs>::fmt(const std::env::VarsOs&, Formatter& f) {
    // Prints the type name and a mark that fields are left out; no variable names or values reach
    // the output.
    return f.debug_struct("VarsOs").finish_non_exhaustive();
}

Result Debug<std::env::Vars>::fmt(const std::env::Vars&, Formatter& f) {
    return f.debug_struct("Vars").finish_non_exhaustive();
}

}  // namespace kelp::core::fmt
