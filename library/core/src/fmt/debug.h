// Debug forms of the core vocabulary built on the debug builders: Option, Result, slices, arrays,
// tuples and pairs, Cell and RefCell, and the character iterators (which also have Display forms).
#pragma once

#include <span>
#include <tuple>
#include <utility>

#include "core/src/cell/cell.h"
#include "core/src/char/case.h"
#include "core/src/char/escape.h"
#include "core/src/fmt/builders.h"
#include "core/src/option/option.h"
#include "core/src/result/result.h"

namespace kelp::core::fmt {

// "None" is written bare and "Some" goes through the tuple builder, so nested values indent: in
// the alternate form Some(1) takes three lines, "Some(", "    1," and ")". The empty case returns
// before the value is read.
template <class T>
struct Debug<Option<T>> {
    static Result fmt(const Option<T>& o, Formatter& f) {
        if (o.is_none()) return f.write_str("None");
        return DebugTuple(f, "Some").field(*o).finish();
    }
};

// The state is tested first, so only the side that is present is read. Both T and E need a `Debug`
// form, since both branches are compiled.
template <class T, class E>
struct Debug<::kelp::Result<T, E>> {
    static Result fmt(const ::kelp::Result<T, E>& r, Formatter& f) {
        if (r.is_ok()) return DebugTuple(f, "Ok").field(r.value()).finish();
        return DebugTuple(f, "Err").field(r.error()).finish();
    }
};

// Slices and arrays: a list of the elements in order.
template <class T, usize N>
struct Debug<::std::span<T, N>> {
    // Covers fixed and dynamic extents through N. A span of const elements uses the `Debug` of the
    // plain type, because `entry` deduces T without the const. An empty span gives "[]".
    static Result fmt(::std::span<T, N> s, Formatter& f) { return DebugList(f).entries(s).finish(); }
};
// Taking the array by reference keeps its length; it would otherwise decay to a pointer. Nested
// arrays come back here for each row, as in "[[1, 2], [3, 4]]".
template <class T, usize N>
struct Debug<T[N]> {
    static Result fmt(const T (&a)[N], Formatter& f) { return DebugList(f).entries(a).finish(); }
};

// Tuples are unnamed: "(a, b)", and "(a,)" for one element.
template <class... Ts>
struct Debug<::std::tuple<Ts...>> {
    static Result fmt(const ::std::tuple<Ts...>& t, Formatter& f) {
        // The empty name is what marks the tuple as nameless and earns a single element its
        // trailing comma. The comma fold below visits the elements from left to right.
        DebugTuple b(f, "");
        ::std::apply([&b](const auto&... v) { (b.field(v), ...); }, t);
        return b.finish();
    }
};
// Reads like a tuple of two elements: "(1, 2)".
template <class A, class B>
struct Debug<::std::pair<A, B>> {
    static Result fmt(const ::std::pair<A, B>& p, Formatter& f) {
        return DebugTuple(f, "").field(p.first).field(p.second).finish();
    }
};

template <class T>
struct Debug<Cell<T>> {
    static Result fmt(const Cell<T>& c, Formatter& f) {
        // The builder takes the address of what it shows, so the value is held in a local until
        // `finish` has returned.
        T v = c.get();
        return DebugStruct(f, "Cell").field("value", v).finish();
    }
};

namespace detail {
// Shown in place of the value of a RefCell that is borrowed for writing.
struct BorrowedPlaceholder {};
}  // namespace detail
template <>
struct Debug<detail::BorrowedPlaceholder> {
    // Has no quotes, so it cannot be taken for a RefCell whose value is the string "<borrowed>",
    // which would show quoted.
    static Result fmt(detail::BorrowedPlaceholder, Formatter& f) { return f.write_str("<borrowed>"); }
};

template <class T>
struct Debug<RefCell<T>> {
    static Result fmt(const RefCell<T>& c, Formatter& f) {
        // Asks for the borrow with `try_borrow`, so a cell already borrowed for writing is shown
        // as "RefCell { value: <borrowed> }" and is not an error. The guard stays in this local
        // while the value is formatted, so the cell counts as borrowed for reading until the
        // function returns.
        auto borrow = c.try_borrow();
        if (borrow.is_err()) return DebugStruct(f, "RefCell").field("value", detail::BorrowedPlaceholder{}).finish();
        return DebugStruct(f, "RefCell").field("value", *borrow.value()).finish();
    }
};

// The character iterators: Debug shows their state, Display the characters still to come.
template <>
struct Debug<char_::CaseMappingIter> {
    KELP_API static Result fmt(const char_::CaseMappingIter& it, Formatter& f);
};
template <>
struct Display<char_::CaseMappingIter> {
    KELP_API static Result fmt(const char_::CaseMappingIter& it, Formatter& f);
};
// Adds the wrapper's name around the inner iterator, as in "ToLowercase(One('a'))".
template <>
struct Debug<char_::ToLowercase> {
    KELP_API static Result fmt(const char_::ToLowercase& it, Formatter& f);
};
template <>
struct Display<char_::ToLowercase> {
    // Forwards to the inner iterator, so the wrapper's name appears only in the `Debug` form.
    static Result fmt(const char_::ToLowercase& it, Formatter& f) {
        return Display<char_::CaseMappingIter>::fmt(it.inner(), f);
    }
};
// With two characters left it shows as "ToUppercase(Two('S', 'S'))", while `Display` gives "SS".
template <>
struct Debug<char_::ToUppercase> {
    KELP_API static Result fmt(const char_::ToUppercase& it, Formatter& f);
};
template <>
struct Display<char_::ToUppercase> {
    static Result fmt(const char_::ToUppercase& it, Formatter& f) {
        return Display<char_::CaseMappingIter>::fmt(it.inner(), f);
    }
};
// Needed because `Debug<EscapeUnicode>` passes the state to the builder as a field of its own.
template <>
struct Debug<char_::EscapeUnicode::State> {
    KELP_API static Result fmt(char_::EscapeUnicode::State s, Formatter& f);
};
template <>
struct Debug<char_::EscapeUnicode> {
    KELP_API static Result fmt(const char_::EscapeUnicode& e, Formatter& f);
};
template <>
struct Display<char_::EscapeUnicode> {
    KELP_API static Result fmt(const char_::EscapeUnicode& e, Formatter& f);
};
template <>
struct Debug<char_::EscapeDefault> {
    KELP_API static Result fmt(const char_::EscapeDefault& e, Formatter& f);
};
template <>
struct Display<char_::EscapeDefault> {
    KELP_API static Result fmt(const char_::EscapeDefault& e, Formatter& f);
};
// Shows the wrapped escape inside the name; a used-up one reads "EscapeDebug(EscapeDefault {
// state: Done })".
template <>
struct Debug<char_::EscapeDebug> {
    KELP_API static Result fmt(const char_::EscapeDebug& e, Formatter& f);
};
template <>
struct Display<char_::EscapeDebug> {
    // Prints exactly what the inner EscapeDefault would, working on a copy, so `e` can be
    // displayed again with the same result.
    static Result fmt(const char_::EscapeDebug& e, Formatter& f) { return Display<char_::EscapeDefault>::fmt(e.inner(), f); }
};

}  // namespace kelp::core::fmt
