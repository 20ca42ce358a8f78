// The formatting traits: one class template per placeholder type letter, specialised per type with
// `static Result fmt(const T&, Formatter&)`, and their forms for text, bool, characters, pointers
// and the formatting types themselves.
#pragma once

#include <concepts>
#include <span>
#include <string_view>
#include <type_traits>

#include "core/src/fmt/arguments.h"
#include "core/src/meta/meta.h"

namespace kelp::core::fmt {

// `{}`. A type formats itself with members, found without opening this namespace:
//   struct Point {
//       int x, y;
//       auto fmt(kelp::Formatter& f) const { return KELP_WRITE(f, "({}, {})", x, y); }   // `{}`
//       auto fmt_debug(kelp::Formatter& f) const { return KELP_WRITE(f, "P{}", x); }     // `{:?}`
//   };
// or, for a type that cannot be changed, through a specialisation of the trait:
//   template <> struct kelp::core::fmt::Display<Point> { static Result fmt(const Point&, Formatter&); };
// The primary templates are empty: using a type with neither fails to compile.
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
    { Trait<T>::fmt(value, f) } -> ::kelp::core::meta::convertible<Result>;
};

// A type with a member `fmt(Formatter&) const` (for `{}`) or `fmt_debug(Formatter&) const`
// (for `{:?}`) returning a `fmt::Result`. The library's error classes format this way too.
template <class T>
concept FormatsItself = requires(const T& value, Formatter& f) {
    { value.fmt(f) } -> ::kelp::core::meta::convertible<Result>;
};
template <class T>
concept DebugsItself = requires(const T& value, Formatter& f) {
    { value.fmt_debug(f) } -> ::kelp::core::meta::convertible<Result>;
};
template <FormatsItself T>
struct Display<T> {
    static Result fmt(const T& value, Formatter& f) { return value.fmt(f); }
};
template <DebugsItself T>
struct Debug<T> {
    static Result fmt(const T& value, Formatter& f) { return value.fmt_debug(f); }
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

// C++ text: `::std::string`, `::std::string_view` and whatever converts to a string view, C strings
// (`const char*`, NUL-terminated; a null pointer shows as "(null)") and char arrays (up to their
// first NUL, all of a string literal). Bytes that are not UTF-8 show as U+FFFD, one per broken
// sequence, in both forms, so the output stays valid UTF-8. `{}` honours width, fill, alignment
// and precision; `{:?}` quotes and escapes like `str`. Other pointers print only with `{:p}`.
namespace detail {
template <class T>
concept CxxText = !::std::is_pointer_v<T> && !::std::is_array_v<T> && !FormatsItself<T> &&
                  !::std::is_same_v<T, ::kelp::str> && ::kelp::core::meta::convertible<const T&, ::std::string_view>;
// The characters of `s` with their debug escapes, unquoted; runs that need none go out as slices.
KELP_API Result write_debug_escaped(::kelp::str s, Formatter& f);
KELP_API Result debug_lossy(::std::span<const u8> bytes, Formatter& f);
KELP_API Result display_c_str(const char* s, Formatter& f);
KELP_API Result debug_c_str(const char* s, Formatter& f);
inline ::std::span<const u8> bytes_of(::std::string_view v) { return {reinterpret_cast<const u8*>(v.data()), v.size()}; }
// A char array is text up to its first NUL.
template <usize N>
constexpr ::std::string_view array_text(const char (&a)[N]) {
    usize n = 0;
    while (n < N && a[n] != '\0') ++n;
    return {a, n};
}
}  // namespace detail

template <detail::CxxText T>
struct Display<T> {
    static Result fmt(const T& s, Formatter& f) { return f.pad_lossy(detail::bytes_of(s)); }
};
template <detail::CxxText T>
struct Debug<T> {
    static Result fmt(const T& s, Formatter& f) { return detail::debug_lossy(detail::bytes_of(s), f); }
};
template <>
struct Display<const char*> {
    static Result fmt(const char* s, Formatter& f) { return detail::display_c_str(s, f); }
};
template <>
struct Debug<const char*> {
    static Result fmt(const char* s, Formatter& f) { return detail::debug_c_str(s, f); }
};
template <>
struct Display<char*> : Display<const char*> {};
template <>
struct Debug<char*> : Debug<const char*> {};
template <usize N>
struct Display<char[N]> {
    static Result fmt(const char (&a)[N], Formatter& f) { return f.pad_lossy(detail::bytes_of(detail::array_text(a))); }
};
template <usize N>
struct Debug<char[N]> {
    static Result fmt(const char (&a)[N], Formatter& f) { return detail::debug_lossy(detail::bytes_of(detail::array_text(a)), f); }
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

// Raw pointers: their address.
template <class T>
struct Pointer<T*> {
    static Result fmt(const T* p, Formatter& f) { return detail::fmt_pointer(reinterpret_cast<usize>(p), f); }
};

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
