// The formatting error and result, the text-sink interface `Write`, and `Formatter`: the options of
// one placeholder plus the sink, with the filling operations every formatting function uses.
#pragma once

#include "core/src/option/option.h"
#include "core/src/result/result.h"

namespace kelp::core::fmt {

class Arguments;
class Formatter;
class DebugStruct;
class DebugTuple;
class DebugList;
class DebugSet;
class DebugMap;
struct Formatted;

// The error of all formatting: carries no detail, only says that formatting was abandoned.
// Display "an error occurred when formatting an argument" (through `pad`); Debug "Error".
struct Error {
    // The same text as the display form.
    static constexpr ::kelp::str description() { return "an error occurred when formatting an argument"; }
    friend constexpr bool operator==(Error, Error) { return true; }
};

using Result = ::kelp::Result<Unit, Error>;

// A text sink. Only `write_str` must be supplied; the other two have defaults built on it.
class KELP_API Write {
public:
    // May panic, as every owner's destructor may: sinks hold owners.
    virtual ~Write() noexcept(false) = default;
    // Appends UTF-8 text.
    virtual Result write_str(::kelp::str text) = 0;
    // Appends one character; the default encodes it into a local buffer and calls `write_str`.
    virtual Result write_char(char32_t c);
    // Appends formatted text; the default runs `core::fmt::write` on this sink.
    virtual Result write_fmt(const Arguments& args);
};

enum class Alignment : u8 { Left = 0, Right = 1, Center = 2 };
// The stored alignment byte of a placeholder that gives none.
inline constexpr u8 ALIGN_UNKNOWN = 3;

// Flag bits of `Formatter::flags()` and `Placeholder::flags`.
inline constexpr u32 FLAG_SIGN_PLUS = 1u << 0;
inline constexpr u32 FLAG_SIGN_MINUS = 1u << 1;
inline constexpr u32 FLAG_ALTERNATE = 1u << 2;
inline constexpr u32 FLAG_SIGN_AWARE_ZERO_PAD = 1u << 3;
inline constexpr u32 FLAG_DEBUG_LOWER_HEX = 1u << 4;
inline constexpr u32 FLAG_DEBUG_UPPER_HEX = 1u << 5;

// The options of one placeholder and the sink they apply to. Formatting functions read the
// options through the accessors; those that change them (with the setters) restore them before
// returning successfully. Exported member by member, so that its private helpers stay internal.
class Formatter {
public:
    // Default options (no flags, fill ' ', no alignment, width or precision) writing to `buf`.
    explicit Formatter(Write& buf) : buf_(&buf) {}

    // Writes `text` honouring width, fill, alignment (default left) and precision (the maximum
    // number of characters). Width and precision count characters, not bytes.
    Result pad(::kelp::str text) {
        // The common `{}` case goes straight to the sink without a call into the library.
        if (KELP_LIKELY(width_.is_none() && precision_.is_none())) return buf_->write_str(text);
        return pad_slow(text);
    }
    // Writes bytes as text, each sequence that is not UTF-8 as one U+FFFD, honouring width, fill,
    // alignment (default left) and precision (in characters, a U+FFFD counting as one) as `pad`.
    KELP_API Result pad_lossy(::std::span<const u8> bytes);
    // Writes an already rendered number: `digits` (ASCII, no sign), preceded by "-" when
    // `is_nonnegative` is false or "+" with `sign_plus`, and by `prefix` with `alternate`. Honours
    // width, fill and alignment (default right), or zero fill between sign/prefix and digits with
    // `sign_aware_zero_pad`. If a write fails while zero filling, fill and alignment stay '0'/right.
    KELP_API Result pad_integral(bool is_nonnegative, ::kelp::str prefix, ::kelp::str digits);
    // Writes sign and parts honouring width, fill, alignment (default right) and zero fill.
    KELP_API Result pad_formatted_parts(const Formatted& formatted);
    // Writes sign and parts with no options applied.
    KELP_API Result write_formatted_parts(const Formatted& formatted);

    // Straight to the sink, no options applied.
    Result write_str(::kelp::str text) { return buf_->write_str(text); }
    Result write_char(char32_t c) { return buf_->write_char(c); }
    // Runs `core::fmt::write` on the sink with fresh options; this formatter's do not apply.
    KELP_API Result write_fmt(const Arguments& args);

    // The debug builders (core/src/fmt/builders.h): `Name { a: 1 }`, `Name(1)`, `[1]`, `{1}`,
    // `{k: v}`; with `alternate`, one entry per line indented by four spaces.
    KELP_API DebugStruct debug_struct(::kelp::str name);
    KELP_API DebugTuple debug_tuple(::kelp::str name);
    KELP_API DebugList debug_list();
    KELP_API DebugSet debug_set();
    KELP_API DebugMap debug_map();

    u32 flags() const { return flags_; }
    char32_t fill() const { return fill_; }
    Option<Alignment> align() const {
        if (align_ >= ALIGN_UNKNOWN) return {};
        return Option<Alignment>(static_cast<Alignment>(align_));
    }
    Option<usize> width() const { return width_; }
    Option<usize> precision() const { return precision_; }
    bool sign_plus() const { return (flags_ & FLAG_SIGN_PLUS) != 0; }
    bool sign_minus() const { return (flags_ & FLAG_SIGN_MINUS) != 0; }
    bool alternate() const { return (flags_ & FLAG_ALTERNATE) != 0; }
    bool sign_aware_zero_pad() const { return (flags_ & FLAG_SIGN_AWARE_ZERO_PAD) != 0; }
    bool debug_lower_hex() const { return (flags_ & FLAG_DEBUG_LOWER_HEX) != 0; }
    bool debug_upper_hex() const { return (flags_ & FLAG_DEBUG_UPPER_HEX) != 0; }

    void set_flags(u32 flags) { flags_ = flags; }
    void set_fill(char32_t fill) { fill_ = fill; }
    void set_align(Option<Alignment> align) { align_ = align ? static_cast<u8>(*align) : ALIGN_UNKNOWN; }
    void set_width(Option<usize> width) { width_ = width; }
    void set_precision(Option<usize> precision) { precision_ = precision; }

    // The sink this formatter writes to.
    Write& buf() const { return *buf_; }
    // A formatter with the same options writing to `buf` (the debug builders indent this way).
    Formatter wrap_buf(Write& buf) const {
        Formatter f(*this);
        f.buf_ = &buf;
        return f;
    }

private:
    friend KELP_API Result write(Write& out, const Arguments& args);

    // Out of line for `pad`, which programs inline.
    KELP_API Result pad_slow(::kelp::str text);
    // Writes the fill character `count` times, in chunks of whole characters.
    Result write_fill(usize count);

    u32 flags_ = 0;
    char32_t fill_ = U' ';
    u8 align_ = ALIGN_UNKNOWN;
    Option<usize> width_;
    Option<usize> precision_;
    Write* buf_;
};

}  // namespace kelp::core::fmt

namespace kelp {
using core::fmt::Formatter;
}
