// Formatting of the basic values and of the formatting types themselves.
#include "core/src/char/encode.h"
#include "core/src/fmt/num.h"
#include "core/src/fmt/parts.h"
#include "core/src/fmt/traits.h"

namespace kelp::core::fmt {

namespace {
// Zero counts as one digit, and five digits are enough because a u16 ends at 65535.
usize decimal_len(u16 v) { return v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : 5; }
}  // namespace

Result usize_marker(const void* value, Formatter& f) { return num::fmt_u64(*static_cast<const usize*>(value), true, f); }

const FormatFn USIZE_MARKER = &usize_marker;

Result Display<char32_t>::fmt(char32_t c, Formatter& f) {
    // A lone character needs no padding and skips the encoding. Otherwise it becomes a string of
    // at most four bytes, so width and precision act on it as on text.
    if (f.width().is_none() && f.precision().is_none()) return f.write_char(c);
    u8 buf[4];
    usize n = char_::encode_utf8_raw(c, buf);
    return f.pad(::kelp::str::from_utf8_unchecked(buf, n));
}

Result Debug<Unit>::fmt(Unit, Formatter& f) { return f.pad("()"); }

namespace detail {
Result fmt_pointer(usize address, Formatter& f) {
    Option<usize> old_width = f.width();
    u32 old_flags = f.flags();
    // The alternate flag is read here, before it is forced on below; in the other order every
    // pointer would take the zero-padded form.
    if (f.alternate()) {
        f.set_flags(f.flags() | FLAG_SIGN_AWARE_ZERO_PAD);
        // Room for "0x" and two hex digits per byte: 2 + 2 * 8 = 18 with a 64-bit usize, so 0x1000
        // reads 0x0000000000001000. A width the caller gave is kept.
        if (f.width().is_none()) f.set_width(Option<usize>(usize{2} + 2 * sizeof(usize)));
    }
    f.set_flags(f.flags() | FLAG_ALTERNATE);
    // The result is held, not returned at once, so the caller's width and flags come back even
    // when the sink fails.
    Result r = num::GenericRadix<num::LowerHex>::fmt_int(u64{address}, f);
    f.set_width(old_width);
    f.set_flags(old_flags);
    return r;
}
}  // namespace detail

Result Display<Error>::fmt(Error, Formatter& f) { return f.pad(Error::description()); }
Result Debug<Error>::fmt(Error, Formatter& f) { return f.write_str("Error"); }

Result Debug<Alignment>::fmt(Alignment a, Formatter& f) {
    switch (a) {
        case Alignment::Left: return f.write_str("Left");
        case Alignment::Right: return f.write_str("Right");
        case Alignment::Center: return f.write_str("Center");
    }
    return Ok();
}

// Runs the inner format on the same sink. The width, fill and flags of `f` are not passed on; the
// inner placeholders use their own.
Result Display<Arguments>::fmt(const Arguments& a, Formatter& f) { return write(f.buf(), a); }

// Must agree exactly with what `write` produces, since `write` uses it both to check the room and
// to place the digits.
usize Part::len() const {
    switch (tag) {
        case Tag::Zero: return zeros;
        case Tag::Num: return decimal_len(value);
        case Tag::Copy: return bytes.size();
    }
    return 0;
}

Option<usize> Part::write(::std::span<u8> out) const {
    usize n = len();
    // Checked before the first byte, so a part that does not fit leaves `out` untouched.
    if (out.size() < n) return {};
    switch (tag) {
        case Tag::Zero:
            for (usize i = 0; i < n; ++i) out[i] = '0';
            break;
        // `write_decimal` is given the end of the digits, not their start: for 305, n is 3 and it
        // gets `out` + 3.
        case Tag::Num: num::write_decimal(value, reinterpret_cast<char*>(out.data()) + n); break;
        case Tag::Copy:
            for (usize i = 0; i < n; ++i) out[i] = bytes[i];
            break;
    }
    return Option<usize>(n);
}

usize Formatted::len() const {
    usize n = sign.len();
    for (const Part& p : parts) n += p.len();
    return n;
}

// Joins sign and parts without gaps: "-", a copy of "12" and three zeros give "-12000" and 6. When
// a later part does not fit the result is none, but the bytes of earlier parts remain in `out`.
Option<usize> Formatted::write(::std::span<u8> out) const {
    if (out.size() < sign.len()) return {};
    for (usize i = 0; i < sign.len(); ++i) out[i] = sign.byte(i);
    usize written = sign.len();
    for (const Part& p : parts) {
        Option<usize> n = p.write(out.subspan(written));
        if (n.is_none()) return {};
        written += *n;
    }
    return Option<usize>(written);
}

}  // namespace kelp::core::fmt

namespace kelp::core::result::detail {

// Panics with the message and the error joined, as in "failed: E". The error arrives with its
// formatting function, so no template is needed here. The empty first piece is there because piece
// i comes before argument i.
void unwrap_failed_debug(::kelp::str msg, core::fmt::ArgumentV1 error, Location loc) {
    static constexpr ::kelp::str pieces[] = {"", ": "};
    const core::fmt::ArgumentV1 args[] = {core::fmt::ArgumentV1::new_<core::fmt::Display>(msg), error};
    core::panicking::panic_fmt(core::fmt::Arguments::new_plain(pieces, args), loc);
}

}  // namespace kelp::core::result::detail
