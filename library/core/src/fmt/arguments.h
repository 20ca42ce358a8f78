// The precompiled form of a format string (`Arguments` with its pieces, placeholders and
// type-erased arguments) and the engine `write` that walks it into a sink.
#pragma once

#include <span>

#include "core/src/fmt/formatter.h"

namespace kelp::core::fmt {

// A width or precision of a placeholder: a literal count, the value of a count argument, or none.
struct CountSpec {
    enum class Tag : u8 { Literal = 0, FromArgument = 1, Implied = 2 };
    Tag tag = Tag::Implied;
    usize value = 0;  // the count (Literal) or the argument index (FromArgument)

    static constexpr CountSpec literal(usize n) { return {Tag::Literal, n}; }
    static constexpr CountSpec from_argument(usize index) { return {Tag::FromArgument, index}; }
    static constexpr CountSpec implied() { return {Tag::Implied, 0}; }
};

// One placeholder: the index of the argument it formats and its options.
struct Placeholder {
    usize position = 0;
    char32_t fill = U' ';
    u8 align = ALIGN_UNKNOWN;
    u32 flags = 0;
    CountSpec precision;
    CountSpec width;
};

// A type-erased formatting function: the value's address and the formatter.
using FormatFn = Result (*)(const void* value, Formatter& f);

namespace detail {
template <class C, class... A>
class ArgsStorage;
template <class T>
inline constexpr bool dependent_false = false;

template <template <class> class Trait, class T>
Result call_trait(const void* value, Formatter& f) {
    return Trait<T>::fmt(*static_cast<const T*>(value), f);
}
}  // namespace detail

// The marker formatting function of count arguments. An argument is a count argument exactly when
// its function is this one (compared by address); it is never called to format a placeholder.
KELP_API Result usize_marker(const void* value, Formatter& f);
// The marker's address, exported for compiled code.
KELP_API extern const FormatFn USIZE_MARKER;

// One argument: the value's address and the function that formats it.
struct ArgumentV1 {
    const void* value = nullptr;
    FormatFn formatter = nullptr;

    static ArgumentV1 new_(const void* value, FormatFn formatter) { return {value, formatter}; }
    // The argument formatted through `Trait<T>::fmt`, e.g. `ArgumentV1::new_<Display>(x)`.
    template <template <class> class Trait, class T>
    static ArgumentV1 new_(const T& value) {
        return {&value, &detail::call_trait<Trait, T>};
    }
    // A count argument (for `{:1$}` and `{:.*}`); the value must outlive the use.
    static ArgumentV1 from_usize(const usize& value) { return {&value, &usize_marker}; }
    bool is_count() const { return formatter == &usize_marker; }
};

// A format string with its arguments: literal pieces, optional placeholder specs and arguments.
// Borrows everything it refers to; copied by value. Without specs every piece i is followed by
// argument i in its default form; with specs piece i is followed by spec i.
class Arguments {
public:
    constexpr Arguments() = default;
    constexpr Arguments(const Arguments&) = default;
    constexpr Arguments& operator=(const Arguments&) = default;
    // A copy of what KELP_FORMAT_ARGS made would outlive the argument table it points to.
    template <class C, class... A>
    Arguments(const detail::ArgsStorage<C, A...>&) {
        static_assert(detail::dependent_false<C>,
                      "an Arguments from KELP_FORMAT_ARGS must not be copied: pass it straight to a function "
                      "taking `const Arguments&`, or keep it with `auto`");
    }
    static constexpr Arguments new_plain(::std::span<const ::kelp::str> pieces, ::std::span<const ArgumentV1> args) {
        Arguments a;
        a.pieces_ = pieces;
        a.args_ = args;
        return a;
    }
    static constexpr Arguments new_formatted(::std::span<const ::kelp::str> pieces, ::std::span<const ArgumentV1> args,
                                             ::std::span<const Placeholder> specs) {
        Arguments a = new_plain(pieces, args);
        a.specs_ = specs;
        a.has_specs_ = true;
        return a;
    }

    // The text when it is constant: "" for no pieces and no arguments, the one piece for a single
    // piece without arguments; none otherwise.
    Option<::kelp::str> literal_text() const {
        if (!args_.empty()) return {};
        if (pieces_.empty()) return Option<::kelp::str>(::kelp::str());
        if (pieces_.size() == 1) return Option<::kelp::str>(pieces_[0]);
        return {};
    }
    // The capacity `alloc::fmt::format` reserves: the literal length L without arguments; with
    // arguments 0 when the text starts with one and L < 16, else 2 L (0 on overflow).
    KELP_API usize estimated_capacity() const;

    ::std::span<const ::kelp::str> pieces() const { return pieces_; }
    ::std::span<const ArgumentV1> args() const { return args_; }
    bool has_specs() const { return has_specs_; }
    ::std::span<const Placeholder> specs() const { return specs_; }

private:
    ::std::span<const ::kelp::str> pieces_;
    ::std::span<const Placeholder> specs_;
    ::std::span<const ArgumentV1> args_;
    bool has_specs_ = false;
};

// The engine: writes the pieces and formatted arguments of `args` to `out`. Stops at the first
// error of the sink or a formatting function and returns it; text written so far stays written.
// Allocates nothing.
KELP_API Result write(Write& out, const Arguments& args);

}  // namespace kelp::core::fmt
