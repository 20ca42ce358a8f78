// Source locations of panics, filled in at the caller through default arguments.
#pragma once

#if !defined(__clang__)
#include <source_location>
#endif

#include <type_traits>

#include "core/src/meta/meta.h"
#include "core/src/str/str_type.h"

namespace kelp::core::result {
template <class T, class E>
class Result;
}
namespace kelp::core::fmt {
template <class T>
struct Display;
template <class T>
struct Debug;
class Formatter;
struct Error;
}  // namespace kelp::core::fmt

namespace kelp::core::panic {

// Where a panic was raised. `caller()` used as a default argument records the call site of the
// function that declares it, through any depth of default arguments.
struct Location {
    ::kelp::str file_;
    u32 line_;
    u32 col_;

#if defined(__clang__)
    static constexpr Location caller(const char* file = __builtin_FILE(), u32 line = __builtin_LINE(),
                                     u32 col = __builtin_COLUMN()) {
        return Location{::kelp::str::from_c_str(file), line, col};
    }
#else
    // g++ 12 has no __builtin_COLUMN; its source_location carries the column instead.
    static constexpr Location caller(::std::source_location here = ::std::source_location::current()) {
        return Location{::kelp::str::from_c_str(here.file_name()), here.line(), here.column()};
    }
#endif
    static constexpr Location internal_constructor(::kelp::str file, u32 line, u32 col) {
        return Location{file, line, col};
    }
    constexpr ::kelp::str file() const { return file_; }
    constexpr u32 line() const { return line_; }
    constexpr u32 column() const { return col_; }
};

// An operand together with the location of the expression it came from. Operators cannot take a
// defaulted location, so those that may panic take an operand through this wrapper, whose
// converting constructor records the caller: `v[7]` out of range names the user's line.
template <class T>
struct Located {
    T value;
    Location loc;

    template <class U>
        requires ::kelp::core::meta::convertible<U&&, T>
    constexpr Located(U&& v, Location l = Location::caller()) : value(static_cast<U&&>(v)), loc(l) {}
};

}  // namespace kelp::core::panic

namespace kelp::core::fmt {
// "{file}:{line}:{col}".
template <>
struct Display<panic::Location> {
    KELP_API static result::Result<Unit, Error> fmt(const panic::Location& loc, Formatter& f);
};
// Location { file: "...", line: N, col: N }.
template <>
struct Debug<panic::Location> {
    KELP_API static result::Result<Unit, Error> fmt(const panic::Location& loc, Formatter& f);
};
}  // namespace kelp::core::fmt

namespace kelp {
using core::panic::Located;
using core::panic::Location;
}
