// Format strings checked and split at compile time: `KELP_FORMAT_ARGS("x = {:>8}", x)` builds an
// `Arguments` whose pieces and placeholders are constants; only the argument addresses are filled
// in at run time. `KELP_WRITE(sink, "...", args...)` formats into a sink.
#pragma once

#include <type_traits>
#include <utility>

#include "core/src/fmt/traits.h"
#include "core/src/meta/meta.h"

namespace kelp::core::fmt::detail {

// A format string as a template argument.
template <usize N>
struct FormatString {
    char data[N];
    consteval FormatString(const char (&s)[N]) {
        for (usize i = 0; i < N; ++i) data[i] = s[i];
    }
};

enum class ParseError : u8 {
    None,
    NotUtf8,
    UnmatchedClose,
    Unterminated,
    BadSpec,
    NamedArgument,
    BadPrecision,
    NumberTooLarge,
};

// Which trait formats a placeholder's argument.
enum class ArgKind : u8 { Display, Debug, LowerHex, UpperHex, Octal, Binary, LowerExp, UpperExp, Pointer };

struct ParsedCount {
    CountSpec::Tag tag = CountSpec::Tag::Implied;
    usize value = 0;  // the literal count, or the source argument index
};

struct ParsedPlaceholder {
    usize arg = 0;  // source argument index
    ArgKind kind = ArgKind::Display;
    char32_t fill = U' ';
    u8 align = ALIGN_UNKNOWN;
    u32 flags = 0;
    ParsedCount width;
    ParsedCount precision;
};

struct PieceRef {
    usize offset = 0;
    usize len = 0;
};

// The split form of a format string of N - 1 bytes.
template <usize N>
struct Parsed {
    ParseError error = ParseError::None;
    char text[N] = {};  // the literal text with `{{` and `}}` unescaped
    usize text_len = 0;
    PieceRef pieces[N] = {};
    usize npieces = 0;
    ParsedPlaceholder ph[N / 2 + 1] = {};
    usize nph = 0;
    bool needs_specs = false;
    // Distinct source arguments used as counts, in order of first use.
    usize count_args[N] = {};
    usize ncount = 0;

    constexpr void add_count(usize arg) {
        for (usize k = 0; k < ncount; ++k)
            if (count_args[k] == arg) return;
        count_args[ncount++] = arg;
    }
    constexpr usize count_slot(usize arg) const {
        for (usize k = 0; k < ncount; ++k)
            if (count_args[k] == arg) return nph + k;
        return 0;
    }
    // One more than the highest argument index referenced (0 when none is).
    constexpr usize args_needed() const {
        usize m = 0;
        for (usize i = 0; i < nph; ++i) {
            if (ph[i].arg + 1 > m) m = ph[i].arg + 1;
        }
        for (usize k = 0; k < ncount; ++k)
            if (count_args[k] + 1 > m) m = count_args[k] + 1;
        return m;
    }
    constexpr bool uses(usize arg) const {
        for (usize i = 0; i < nph; ++i)
            if (ph[i].arg == arg) return true;
        for (usize k = 0; k < ncount; ++k)
            if (count_args[k] == arg) return true;
        return false;
    }
};

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_align(char c) { return c == '<' || c == '^' || c == '>'; }
constexpr u8 align_of(char c) {
    return c == '<' ? static_cast<u8>(Alignment::Left)
         : c == '>' ? static_cast<u8>(Alignment::Right)
                    : static_cast<u8>(Alignment::Center);
}

// Decodes the (valid) UTF-8 character at s[i]; returns its byte width.
constexpr usize decode_at(const char* s, usize i, char32_t& out) {
    u8 b = static_cast<u8>(s[i]);
    usize w = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    u32 cp = w == 1 ? b : (b & (0x7Fu >> w));
    for (usize k = 1; k < w; ++k) cp = (cp << 6) | (static_cast<u8>(s[i + k]) & 0x3Fu);
    out = static_cast<char32_t>(cp);
    return w;
}

// Parses a decimal number at s[i]; false on overflow of usize.
constexpr bool parse_number(const char* s, usize len, usize& i, usize& out) {
    usize v = 0;
    while (i < len && is_digit(s[i])) {
        usize d = static_cast<usize>(s[i] - '0');
        if (v > (~usize(0) - d) / 10) return false;
        v = v * 10 + d;
        ++i;
    }
    out = v;
    return true;
}

template <usize N>
consteval Parsed<N> parse(const char (&s)[N]) {
    Parsed<N> p;
    const usize len = N - 1;
    if (!core::str::detail::literal_is_utf8(s, len)) {
        p.error = ParseError::NotUtf8;
        return p;
    }
    usize next_arg = 0;
    usize piece_start = 0;
    usize i = 0;
    auto fail = [&](ParseError e) {
        p.error = e;
        return p;
    };
    while (i < len) {
        char c = s[i];
        if (c == '}') {
            if (i + 1 < len && s[i + 1] == '}') {
                p.text[p.text_len++] = '}';
                i += 2;
                continue;
            }
            return fail(ParseError::UnmatchedClose);
        }
        if (c != '{') {
            p.text[p.text_len++] = c;
            ++i;
            continue;
        }
        if (i + 1 < len && s[i + 1] == '{') {
            p.text[p.text_len++] = '{';
            i += 2;
            continue;
        }
        // A placeholder: the text so far (possibly empty) is the piece before it.
        p.pieces[p.npieces++] = PieceRef{piece_start, p.text_len - piece_start};
        piece_start = p.text_len;
        ++i;
        ParsedPlaceholder ph;
        bool explicit_position = false;
        if (i < len && is_digit(s[i])) {
            if (!parse_number(s, len, i, ph.arg)) return fail(ParseError::NumberTooLarge);
            explicit_position = true;
        } else if (i < len && (s[i] == '_' || (s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z'))) {
            return fail(ParseError::NamedArgument);
        }
        if (i >= len) return fail(ParseError::Unterminated);
        if (s[i] == ':') {
            ++i;
            if (i >= len) return fail(ParseError::Unterminated);
            // [[fill]align]
            char32_t fc = 0;
            usize w = decode_at(s, i, fc);
            if (i + w < len && is_align(s[i + w])) {
                ph.fill = fc;
                ph.align = align_of(s[i + w]);
                i += w + 1;
            } else if (is_align(s[i])) {
                ph.align = align_of(s[i]);
                ++i;
            }
            // [sign]['#']
            if (i < len && s[i] == '+') {
                ph.flags |= FLAG_SIGN_PLUS;
                ++i;
            } else if (i < len && s[i] == '-') {
                ph.flags |= FLAG_SIGN_MINUS;
                ++i;
            }
            if (i < len && s[i] == '#') {
                ph.flags |= FLAG_ALTERNATE;
                ++i;
            }
            // ['0'][width]: "0$" is a width taken from argument 0, not the zero flag.
            bool have_width = false;
            if (i < len && s[i] == '0') {
                if (i + 1 < len && s[i + 1] == '$') {
                    ph.width = {CountSpec::Tag::FromArgument, 0};
                    have_width = true;
                    i += 2;
                } else {
                    ph.flags |= FLAG_SIGN_AWARE_ZERO_PAD;
                    ++i;
                }
            }
            if (!have_width && i < len && is_digit(s[i])) {
                usize n = 0;
                if (!parse_number(s, len, i, n)) return fail(ParseError::NumberTooLarge);
                if (i < len && s[i] == '$') {
                    ph.width = {CountSpec::Tag::FromArgument, n};
                    ++i;
                } else {
                    ph.width = {CountSpec::Tag::Literal, n};
                }
            }
            // ['.' precision]
            if (i < len && s[i] == '.') {
                ++i;
                if (i < len && s[i] == '*') {
                    // The next argument is the precision; the value follows it.
                    ph.precision = {CountSpec::Tag::FromArgument, next_arg++};
                    ++i;
                } else if (i < len && is_digit(s[i])) {
                    usize n = 0;
                    if (!parse_number(s, len, i, n)) return fail(ParseError::NumberTooLarge);
                    if (i < len && s[i] == '$') {
                        ph.precision = {CountSpec::Tag::FromArgument, n};
                        ++i;
                    } else {
                        ph.precision = {CountSpec::Tag::Literal, n};
                    }
                } else {
                    return fail(ParseError::BadPrecision);
                }
            }
            // [type]
            if (i < len) {
                char t = s[i];
                if (t == '?') {
                    ph.kind = ArgKind::Debug;
                    ++i;
                } else if ((t == 'x' || t == 'X') && i + 1 < len && s[i + 1] == '?') {
                    ph.kind = ArgKind::Debug;
                    ph.flags |= t == 'x' ? FLAG_DEBUG_LOWER_HEX : FLAG_DEBUG_UPPER_HEX;
                    i += 2;
                } else if (t == 'x') {
                    ph.kind = ArgKind::LowerHex;
                    ++i;
                } else if (t == 'X') {
                    ph.kind = ArgKind::UpperHex;
                    ++i;
                } else if (t == 'o') {
                    ph.kind = ArgKind::Octal;
                    ++i;
                } else if (t == 'b') {
                    ph.kind = ArgKind::Binary;
                    ++i;
                } else if (t == 'e') {
                    ph.kind = ArgKind::LowerExp;
                    ++i;
                } else if (t == 'E') {
                    ph.kind = ArgKind::UpperExp;
                    ++i;
                } else if (t == 'p') {
                    ph.kind = ArgKind::Pointer;
                    ++i;
                }
            }
        }
        if (i >= len) return fail(ParseError::Unterminated);
        if (s[i] != '}') return fail(ParseError::BadSpec);
        ++i;
        // An implicit position is taken after the format options, so that `{:.*}` reads its precision first.
        if (!explicit_position) ph.arg = next_arg++;
        if (ph.width.tag == CountSpec::Tag::FromArgument) p.add_count(ph.width.value);
        if (ph.precision.tag == CountSpec::Tag::FromArgument) p.add_count(ph.precision.value);
        if (ph.fill != U' ' || ph.align != ALIGN_UNKNOWN || ph.flags != 0 || ph.width.tag != CountSpec::Tag::Implied ||
            ph.precision.tag != CountSpec::Tag::Implied)
            p.needs_specs = true;
        p.ph[p.nph++] = ph;
    }
    if (p.text_len > piece_start) p.pieces[p.npieces++] = PieceRef{piece_start, p.text_len - piece_start};
    return p;
}

// A fixed array that may be empty.
template <class T, usize N>
struct ConstArray {
    T v[N ? N : 1] = {};
};

// The constant part of one format string: pieces and specs with static storage.
template <FormatString S>
struct Compiled {
    static constexpr Parsed<sizeof(S.data)> P = parse(S.data);
    static constexpr usize NPIECES = P.npieces;
    static constexpr usize NPH = P.nph;
    static constexpr usize NCOUNT = P.ncount;
    static constexpr usize NSLOTS = P.nph + P.ncount;

    // The literal text on its own, so that only it (not the parse state) ends up in the binary.
    static constexpr ConstArray<char, P.text_len> make_text() {
        ConstArray<char, P.text_len> a;
        for (usize i = 0; i < P.text_len; ++i) a.v[i] = P.text[i];
        return a;
    }
    static constexpr ConstArray<char, P.text_len> text = make_text();
    static constexpr ConstArray<::kelp::str, NPIECES> make_pieces() {
        ConstArray<::kelp::str, NPIECES> a;
        for (usize i = 0; i < NPIECES; ++i)
            a.v[i] = ::kelp::str::from_utf8_unchecked(text.v + P.pieces[i].offset, P.pieces[i].len);
        return a;
    }
    static constexpr CountSpec count_spec(ParsedCount c) {
        if (c.tag == CountSpec::Tag::Literal) return CountSpec::literal(c.value);
        if (c.tag == CountSpec::Tag::FromArgument) return CountSpec::from_argument(P.count_slot(c.value));
        return CountSpec::implied();
    }
    // Placeholder i formats argument slot i; count slots follow the placeholder slots.
    static constexpr ConstArray<Placeholder, NPH> make_specs() {
        ConstArray<Placeholder, NPH> a;
        for (usize i = 0; i < NPH; ++i)
            a.v[i] = Placeholder{i, P.ph[i].fill, P.ph[i].align, P.ph[i].flags, count_spec(P.ph[i].precision),
                                 count_spec(P.ph[i].width)};
        return a;
    }
    static constexpr ConstArray<::kelp::str, NPIECES> pieces = make_pieces();
    static constexpr ConstArray<Placeholder, NPH> specs = make_specs();
};

template <usize I, class... T>
struct NthType;
template <usize I, class T, class... R>
struct NthType<I, T, R...> {
    using type = typename NthType<I - 1, R...>::type;
};
template <class T, class... R>
struct NthType<0, T, R...> {
    using type = T;
};

// The type an argument is formatted as: an `Arguments` built by KELP_FORMAT_ARGS formats as
// `Arguments`, every other value as its own type.
template <class A>
using FormatAs = ::std::conditional_t<::kelp::core::meta::derived<A, Arguments>, Arguments, A>;

template <class T>
inline constexpr bool always_false = false;

template <ArgKind K, class T>
constexpr FormatFn trait_fn() {
#define KELP_FMT_TRAIT_CASE(KIND, MESSAGE)                     \
    if constexpr (K == ArgKind::KIND) {                        \
        if constexpr (Implements<KIND, T>) {                   \
            return &call_trait<KIND, T>;                       \
        } else {                                               \
            static_assert(always_false<T>, MESSAGE);           \
            return nullptr;                                    \
        }                                                      \
    }
    KELP_FMT_TRAIT_CASE(Display, "argument type does not implement kelp::core::fmt::Display (`{}`)")
    KELP_FMT_TRAIT_CASE(Debug, "argument type does not implement kelp::core::fmt::Debug (`{:?}`)")
    KELP_FMT_TRAIT_CASE(LowerHex, "argument type does not implement kelp::core::fmt::LowerHex (`{:x}`)")
    KELP_FMT_TRAIT_CASE(UpperHex, "argument type does not implement kelp::core::fmt::UpperHex (`{:X}`)")
    KELP_FMT_TRAIT_CASE(Octal, "argument type does not implement kelp::core::fmt::Octal (`{:o}`)")
    KELP_FMT_TRAIT_CASE(Binary, "argument type does not implement kelp::core::fmt::Binary (`{:b}`)")
    KELP_FMT_TRAIT_CASE(LowerExp, "argument type does not implement kelp::core::fmt::LowerExp (`{:e}`)")
    KELP_FMT_TRAIT_CASE(UpperExp, "argument type does not implement kelp::core::fmt::UpperExp (`{:E}`)")
    KELP_FMT_TRAIT_CASE(Pointer, "argument type does not implement kelp::core::fmt::Pointer (`{:p}`)")
#undef KELP_FMT_TRAIT_CASE
    return nullptr;
}

template <class T>
inline constexpr bool is_count_type =
    (::std::is_integral_v<T> && ::std::is_unsigned_v<T> && !::std::is_same_v<T, bool> &&
     !::std::is_same_v<T, char8_t> && !::std::is_same_v<T, char16_t> && !::std::is_same_v<T, char32_t> &&
     !::std::is_same_v<T, wchar_t>);

// An `Arguments` together with the argument table it points to. It lives as long as the full
// expression that made it (pass it straight to a function); it cannot be copied, only sliced to
// an `Arguments` that must not outlive it.
template <class C, class... A>
class ArgsStorage : public Arguments {
public:
    explicit ArgsStorage(const A&... a)
        : Arguments(C::P.needs_specs
                        ? Arguments::new_formatted({C::pieces.v, C::NPIECES}, {slots_, C::NSLOTS}, {C::specs.v, C::NPH})
                        : Arguments::new_plain({C::pieces.v, C::NPIECES}, {slots_, C::NSLOTS})) {
        const void* ptrs[] = {static_cast<const void*>(static_cast<const FormatAs<A>*>(&a))..., nullptr};
        fill(ptrs, ::std::make_index_sequence<C::NPH>{}, ::std::make_index_sequence<C::NCOUNT>{});
    }
    ArgsStorage(const ArgsStorage&) = delete;
    ArgsStorage& operator=(const ArgsStorage&) = delete;

private:
    template <usize J>
    using Arg = FormatAs<typename NthType<J, A...>::type>;

    template <usize... I, usize... K>
    void fill([[maybe_unused]] const void* const* ptrs, ::std::index_sequence<I...>, ::std::index_sequence<K...>) {
        ((slots_[I] = ArgumentV1::new_(ptrs[C::P.ph[I].arg], trait_fn<C::P.ph[I].kind, Arg<C::P.ph[I].arg>>())), ...);
        ((counts_[K] = static_cast<usize>(*static_cast<const Arg<C::P.count_args[K]>*>(ptrs[C::P.count_args[K]])),
          slots_[C::NPH + K] = ArgumentV1::from_usize(counts_[K])),
         ...);
    }

    ArgumentV1 slots_[C::NSLOTS ? C::NSLOTS : 1];
    usize counts_[C::NCOUNT ? C::NCOUNT : 1];
};

template <class C, usize NARGS>
consteval bool all_args_used() {
    for (usize j = 0; j < NARGS; ++j)
        if (!C::P.uses(j)) return false;
    return true;
}

template <class C, class... A, usize... K>
consteval bool counts_are_unsigned(::std::index_sequence<K...>) {
    return (is_count_type<::std::remove_cv_t<typename NthType<C::P.count_args[K], A..., void>::type>> && ...);
}

template <FormatString S, class... A>
[[gnu::always_inline]] inline auto make_args(const A&... a) {
    using C = Compiled<S>;
    constexpr ParseError e = C::P.error;
    static_assert(e != ParseError::NotUtf8, "invalid format string: not valid UTF-8");
    static_assert(e != ParseError::UnmatchedClose,
                  "invalid format string: unmatched `}` found (write `}}` for a literal brace)");
    static_assert(e != ParseError::Unterminated,
                  "invalid format string: expected `}` but the string ended (write `{{` for a literal brace)");
    static_assert(e != ParseError::BadSpec,
                  "invalid format string: expected `}` after the format spec "
                  "([[fill]align][sign]['#']['0'][width]['.' precision][type])");
    static_assert(e != ParseError::NamedArgument,
                  "invalid format string: named arguments are not supported, use `{}` or `{0}`");
    static_assert(e != ParseError::BadPrecision, "invalid format string: expected a count or `*` after `.`");
    static_assert(e != ParseError::NumberTooLarge, "invalid format string: number too large");
    if constexpr (e != ParseError::None) {
        return Arguments();
    } else {
        constexpr bool enough = C::P.args_needed() <= sizeof...(A);
        constexpr bool all_used = all_args_used<C, sizeof...(A)>();
        static_assert(enough, "format string refers to more arguments than were given");
        static_assert(!enough || all_used, "an argument is never used by the format string");
        if constexpr (!enough || !all_used) {
            return Arguments();
        } else {
            constexpr bool counts_ok = counts_are_unsigned<C, A...>(::std::make_index_sequence<C::NCOUNT>{});
            static_assert(counts_ok,
                          "a width or precision argument (`{:1$}`, `{:.*}`) must have an unsigned integer type");
            if constexpr (!counts_ok)
                return Arguments();
            else
                return ArgsStorage<C, A...>(a...);
        }
    }
}

}  // namespace kelp::core::fmt::detail

namespace kelp::core::fmt {

// How KELP_WRITE reaches a sink: classes derived from `Write` directly; other sink types
// (`Formatter`, `String`, the I/O streams) through a specialisation, which also picks the result
// type.
template <class S>
struct SinkAdapter {
    static_assert(::kelp::core::meta::derived<S, Write>,
                  "KELP_WRITE needs a sink: a class derived from kelp::core::fmt::Write, a Formatter or a String");
    static Result write_fmt(S& sink, const Arguments& args) { return sink.write_fmt(args); }
};
template <>
struct SinkAdapter<Formatter> {
    static Result write_fmt(Formatter& f, const Arguments& args) { return f.write_fmt(args); }
};

namespace detail {
template <class S>
decltype(auto) write_to(S& sink, const Arguments& args) {
    return SinkAdapter<S>::write_fmt(sink, args);
}
}  // namespace detail

}  // namespace kelp::core::fmt

// An `Arguments` for the format string (a literal, checked and split at compile time) and the
// arguments. Use it within one full expression, e.g. as a function argument.
#define KELP_FORMAT_ARGS(fmtstr, ...) ::kelp::core::fmt::detail::make_args<fmtstr>(__VA_ARGS__)
// Formats into `sink` (a `Write`, a `Formatter` or a `String`); a `core::fmt::Result`. For an I/O
// stream (`std::io::Write`) an `std::io::Result<Unit>` holding the stream's own error.
#define KELP_WRITE(sink, fmtstr, ...) \
    ::kelp::core::fmt::detail::write_to(sink, KELP_FORMAT_ARGS(fmtstr __VA_OPT__(, ) __VA_ARGS__))
