// The formatting traits: one class template per placeholder type letter, specialised per type with
// `static Result fmt(const T&, Formatter&)`, and their forms for text, bool, characters, pointers
// and the formatting types themselves.
#pragma once

#include <concepts>
#include <type_traits>

#include "core/src/fmt/arguments.h"

namespace kelp::core::fmt {

// `{}`. A type is formattable once the trait is specialised for it, e.g.
//   template <> struct kelp::core::fmt::Display<Point> { static Result fmt(const Point&, Formatter&); };
// The primary templates are empty: using a type without the specialisation fails to compile.
template <class T>
struct Display {};
template <class T>
struct Debug {};      // `{:?}`, `{:x?}`, `{:X?}`; `{:#?}` asks for the multi-line form
template <class T>
struct LowerHex {};   // `{:x}`
template <class T>
struct UpperHex {};   // `{:X}`
template <class T>
struct Octal {};      // `{:o}`
template <class T>
struct Binary {};     // `{:b}`
template <class T>
struct LowerExp {};   // `{:e}`
template <class T>
struct UpperExp {};   // `{:E}`
template <class T>
struct Pointer {};    // `{:p}`

// Whether Trait<T> is implemented.
template <template <class> class Trait, class T>
concept Implements = requires(const T& value, Formatter& f) {
    { Trait<T>::fmt(value, f) } -> ::std::convertible_to<Result>;
};

template <>
struct Display<::kelp::str> {
    static Result fmt(::kelp::str s, Formatter& f) { return f.pad(s); }
};
template <>
struct Debug<::kelp::str> {
    // Quoted, with the characters that need it escaped.
    KELP_API static Result fmt(::kelp::str s, Formatter& f);
};

namespace detail {
// A char array is text up to its first NUL (all of a string literal).
template <usize N>
constexpr ::kelp::str array_text(const char (&a)[N]) {
    usize n = 0;
    while (n < N && a[n] != '\0') ++n;
    return ::kelp::str::from_utf8_unchecked(a, n);
}
}  // namespace detail

template <usize N>
struct Display<char[N]> {
    static Result fmt(const char (&a)[N], Formatter& f) { return f.pad(detail::array_text(a)); }
};
template <usize N>
struct Debug<char[N]> {
    static Result fmt(const char (&a)[N], Formatter& f) { return Debug<::kelp::str>::fmt(detail::array_text(a), f); }
};

template <>
struct Display<bool> {
    static Result fmt(bool b, Formatter& f) { return f.pad(b ? ::kelp::str("true") : ::kelp::str("false")); }
};
template <>
struct Debug<bool> : Display<bool> {};

// A Kelp character (a Unicode scalar value): without width and precision one `write_char`,
// otherwise `pad` of its UTF-8 encoding.
template <>
struct Display<char32_t> {
    KELP_API static Result fmt(char32_t c, Formatter& f);
};
template <>
struct Debug<char32_t> {
    // Single-quoted, escaped where needed.
    KELP_API static Result fmt(char32_t c, Formatter& f);
};

// "()".
template <>
struct Debug<Unit> {
    KELP_API static Result fmt(Unit, Formatter& f);
};

namespace detail {
// "0x" and the address in lower-case hexadecimal; with `alternate`, zero-filled to 18 characters.
KELP_API Result fmt_pointer(usize address, Formatter& f);
}  // namespace detail

// Raw pointers: their address (also their debug form).
template <class T>
struct Pointer<T*> {
    static Result fmt(const T* p, Formatter& f) { return detail::fmt_pointer(reinterpret_cast<usize>(p), f); }
};
template <class T>
struct Debug<T*> : Pointer<T*> {};

template <>
struct Display<Error> {
    KELP_API static Result fmt(Error, Formatter& f);
};
template <>
struct Debug<Error> {
    KELP_API static Result fmt(Error, Formatter& f);
};
template <>
struct Debug<Alignment> {
    KELP_API static Result fmt(Alignment a, Formatter& f);
};
// Both run `write` on the formatter's sink; the formatter's options are ignored.
template <>
struct Display<Arguments> {
    KELP_API static Result fmt(const Arguments& a, Formatter& f);
};
template <>
struct Debug<Arguments> : Display<Arguments> {};

}  // namespace kelp::core::fmt

namespace kelp::core::result::detail {
// Panics with "{msg}: {error:?}". Out of line, so `unwrap` costs one call at each use.
[[noreturn]] KELP_API void unwrap_failed_debug(::kelp::str msg, core::fmt::ArgumentV1 error, Location loc);

// With a debug form for the error, `unwrap` and `expect` panic with "{msg}: {error:?}". Declared
// next to the formatting traits, so that every file that can see a type's debug form also sees
// this choice and all of them pick the same `unwrap` behaviour for that type.
template <class E>
    requires core::fmt::Implements<core::fmt::Debug, E>
struct UnwrapFailed<E, void> {
    [[noreturn]] static void fail(::kelp::str msg, const E& error, Location loc) {
        unwrap_failed_debug(msg, core::fmt::ArgumentV1::new_<core::fmt::Debug>(error), loc);
    }
};
}  // namespace kelp::core::result::detail
