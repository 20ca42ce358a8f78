// Primitive vocabulary of the whole library: the integer and float aliases, the unit value and
// the export marker. Everything else builds on these names.
#pragma once

#include <cstddef>
#include <cstdint>

// The GNU dialects (-std=gnu++20, and g++'s default) predefine `unix` as 1, which would turn the
// platform layer's namespace kelp::std::sys::unix into a number in programs built that way.
#undef unix

// Marks what libkelp.so exports; everything else is built hidden. Exported are the module-path
// operations callers use and the out-of-line helpers that inline and template code in the headers
// calls (panic paths, slow paths, type-erased cores). Those helpers sit in `detail` namespaces
// (or are private members), away from what users name, but they are part of the ABI all the same.
// A polymorphic class is exported whole, since programs need its vtable and type information;
// any other class with private helpers marks its members one by one, so that only the helpers
// inline code reaches are exported. library/libkelp.exports lists the result.
#define KELP_API __attribute__((visibility("default")))
#define KELP_NOINLINE __attribute__((noinline))
#define KELP_COLD __attribute__((cold, noinline))
#define KELP_LIKELY(x) __builtin_expect(!!(x), 1)
#define KELP_UNLIKELY(x) __builtin_expect(!!(x), 0)

namespace kelp {

using u8 = ::std::uint8_t;
using u16 = ::std::uint16_t;
using u32 = ::std::uint32_t;
using u64 = ::std::uint64_t;
using u128 = unsigned __int128;
using usize = ::std::size_t;
using i8 = ::std::int8_t;
using i16 = ::std::int16_t;
using i32 = ::std::int32_t;
using i64 = ::std::int64_t;
using i128 = __int128;
using isize = ::std::ptrdiff_t;
using f32 = float;
using f64 = double;
// A Kelp character: a Unicode scalar value (0..=0x10FFFF, no surrogates).
using char_t = char32_t;

// The empty value, for results and options that carry nothing.
struct Unit {
    friend constexpr bool operator==(Unit, Unit) { return true; }
};

// Whether values of T may be moved by copying their bytes and forgetting the source. Growable
// buffers rely on it to grow blocks in place with realloc; library types that hold only owning
// pointers opt in by specialising it.
template <class T>
struct is_trivially_relocatable {
    static constexpr bool value = __is_trivially_copyable(T);
};
template <class T>
inline constexpr bool is_trivially_relocatable_v = is_trivially_relocatable<T>::value;

}  // namespace kelp
