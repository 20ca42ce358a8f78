/*
 * Turns prepared format arguments into writes on a text sink. `write` alternates literal pieces
 * with arguments, loads the options of each placeholder into one reused `Formatter` and hands it
 * to the argument's formatting function. Such functions can come back to the padding operations
 * here, which measure the text, split the missing width into fill before and after it, and send it
 * all to the same sink. A failed write ends the work at once and is passed up; nothing here takes
 * back text already written.
 */
#include "core/src/fmt/formatter.h"

#include <cstring>

#include "core/src/char/encode.h"

#include "core/src/fmt/arguments.h"
#include "core/src/fmt/char_count.h"
#include "core/src/fmt/num.h"
#include "core/src/fmt/parts.h"
#include "core/src/str/lossy.h"
#include "core/src/str/validations.h"

namespace kelp::core::fmt {

namespace {

struct Split {
    usize pre;
    usize post;
};

// Fill characters before and after the text; an unspecified alignment takes `dflt`.
Split split_padding(usize padding, u8 align, Alignment dflt) {
    // The cast happens only for bytes below `ALIGN_UNKNOWN`, so it yields a named enumerator.
    Alignment a = align >= ALIGN_UNKNOWN ? dflt : static_cast<Alignment>(align);
    switch (a) {
        case Alignment::Left: return {0, padding};
        case Alignment::Right: return {padding, 0};
        // Both halves add up to `padding`; an odd count puts the extra character after the text,
        // so 5 splits into 2 and 3.
        case Alignment::Center: return {padding / 2, (padding + 1) / 2};
    }
    return {0, padding};
}

// `write_formatted_parts` writes slices of up to 64 bytes from this, so it must not become shorter
// than that.
constexpr char ZEROES[] = "0000000000000000000000000000000000000000000000000000000000000000";

}  // namespace

Result Write::write_char(char32_t c) {
    u8 buf[4];
    usize n = char_::encode_utf8_raw(c, buf);
    return write_str(::kelp::str::from_utf8_unchecked(buf, n));
}

Result Write::write_fmt(const Arguments& args) { return write(*this, args); }

Result Formatter::write_fmt(const Arguments& args) { return write(*buf_, args); }

Result Formatter::write_fill(usize count) {
    if (count == 0) return Ok();
    // Whole fill characters in chunks of up to 64 bytes, one sink write per chunk.
    u8 unit[4];
    usize n = char_::encode_utf8_raw(fill_, unit);
    u8 chunk[64];
    // Rounds down so that no character is split between writes: a three-byte fill gives 21
    // characters, or 63 bytes.
    usize per_chunk = sizeof chunk / n;
    // Only the part that the first write needs is prepared; later writes are never longer than the
    // first.
    usize filled = count < per_chunk ? count : per_chunk;
    if (n == 1) {
        ::std::memset(chunk, unit[0], filled);
    } else {
        for (usize i = 0; i < filled; ++i) ::std::memcpy(chunk + i * n, unit, n);
    }
    // With a three-byte fill, a count of 50 goes out as 21, 21 and 8 characters.
    while (count > 0) {
        usize k = count < per_chunk ? count : per_chunk;
        KELP_TRY(buf_->write_str(::kelp::str::from_utf8_unchecked(chunk, k * n)));
        count -= k;
    }
    return Ok();
}

Result Formatter::pad_slow(::kelp::str text) {
    const u8* p = text.as_ptr();
    usize n = text.len();
    // Precision cuts before the width is measured: "abc" with precision 2 and width 5 becomes "ab"
    // and three fill characters.
    if (precision_.is_some()) n = detail::char_offset(p, n, *precision_);
    ::kelp::str cut = ::kelp::str::from_utf8_unchecked(p, n);
    if (width_.is_none()) return buf_->write_str(cut);
    usize width = *width_;
    usize chars = core::str::validations::count_chars(p, n);
    // Text that is already wide enough is never shortened to the width, and the subtraction below
    // cannot wrap.
    if (chars >= width) return buf_->write_str(cut);
    Split s = split_padding(width - chars, align_, Alignment::Left);
    KELP_TRY(write_fill(s.pre));
    KELP_TRY(buf_->write_str(cut));
    return write_fill(s.post);
}

// Input that is not valid UTF-8 is walked twice, because the fill in front depends on a character
// count known only at the end. The bytes 'a', 0xFF, 'b' with width 5 count as 3 characters,
// leaving 2 for fill.
Result Formatter::pad_lossy(::std::span<const u8> bytes) {
    if (core::str::validations::run_utf8_validation(bytes.data(), bytes.size()).is_ok())
        return pad(::kelp::str::from_utf8_unchecked(bytes.data(), bytes.size()));
    // The characters shown: each valid run and one U+FFFD per broken sequence, up to the precision.
    usize limit = precision_.is_some() ? *precision_ : ~usize{0};
    usize shown = 0;
    auto chunks = core::str::lossy::Utf8LossyChunksIter(bytes);
    while (shown < limit) {
        auto chunk = chunks.next();
        if (chunk.is_none()) break;
        usize n = core::str::validations::count_chars(chunk->valid.as_ptr(), chunk->valid.len());
        // Adds the smaller of the run and the room left, so `shown` stops exactly at `limit` and
        // the sum cannot overflow.
        shown += n < limit - shown ? n : limit - shown;
        if (!chunk->broken.empty() && shown < limit) ++shown;
    }
    Split s{0, 0};
    if (width_.is_some() && shown < *width_) s = split_padding(*width_ - shown, align_, Alignment::Left);
    KELP_TRY(write_fill(s.pre));
    usize left = shown;
    // The first pass consumed the iterator, so the second starts again from the same bytes.
    chunks = core::str::lossy::Utf8LossyChunksIter(bytes);
    while (left > 0) {
        // No end test is needed: `left` starts at what the first pass counted over the same
        // chunks, so a chunk remains while it is above zero.
        auto chunk = chunks.next();
        const u8* p = chunk->valid.as_ptr();
        usize len = chunk->valid.len();
        usize n = core::str::validations::count_chars(p, len);
        // The quota ends inside or exactly at the end of this run, so a broken sequence after it
        // is not shown.
        if (n >= left) {
            KELP_TRY(buf_->write_str(::kelp::str::from_utf8_unchecked(p, detail::char_offset(p, len, left))));
            break;
        }
        KELP_TRY(buf_->write_str(chunk->valid));
        left -= n;
        if (!chunk->broken.empty()) {
            KELP_TRY(buf_->write_char(U'\uFFFD'));
            --left;
        }
    }
    return write_fill(s.post);
}

Result Formatter::pad_integral(bool is_nonnegative, ::kelp::str prefix, ::kelp::str digits) {
    // The byte length serves as the character count because the digits are ASCII. For -255 in
    // hexadecimal with a prefix, "-", "0x" and "ff" need 5.
    usize needed = digits.len();
    char32_t sign = 0;
    if (!is_nonnegative) {
        sign = U'-';
        ++needed;
    } else if (sign_plus()) {
        sign = U'+';
        ++needed;
    }
    bool use_prefix = alternate();
    if (use_prefix) needed += core::str::validations::count_chars(prefix.as_ptr(), prefix.len());
    // Shared by all paths, since sign and prefix come after ordinary fill but before zero fill.
    auto write_head = [&]() -> Result {
        if (sign != 0) KELP_TRY(buf_->write_char(sign));
        if (use_prefix) return buf_->write_str(prefix);
        return Ok();
    };
    if (KELP_LIKELY(width_.is_none()) || needed >= *width_) {
        KELP_TRY(write_head());
        return buf_->write_str(digits);
    }
    usize width = *width_;
    // Zero fill overrides the placeholder's own fill and alignment: "-", "0x" and "ff" at width 8
    // give "-0x000ff", against "   -0xff" with default options.
    if (sign_aware_zero_pad()) {
        char32_t old_fill = fill_;
        u8 old_align = align_;
        // `write_fill` takes its character from `fill_`, hence the temporary change.
        fill_ = U'0';
        align_ = static_cast<u8>(Alignment::Right);
        KELP_TRY(write_head());
        KELP_TRY(write_fill(width - needed));
        KELP_TRY(buf_->write_str(digits));
        fill_ = old_fill;
        align_ = old_align;
        return Ok();
    }
    Split s = split_padding(width - needed, align_, Alignment::Right);
    KELP_TRY(write_fill(s.pre));
    KELP_TRY(write_head());
    KELP_TRY(buf_->write_str(digits));
    return write_fill(s.post);
}

Result Formatter::write_formatted_parts(const Formatted& formatted) {
    if (!formatted.sign.is_empty()) KELP_TRY(buf_->write_str(formatted.sign));
    for (const Part& part : formatted.parts) {
        switch (part.tag) {
            case Part::Tag::Zero: {
                usize n = part.zeros;
                // A run of 150 zeros is written as 64, 64 and 22.
                while (n > 64) {
                    KELP_TRY(buf_->write_str(::kelp::str::from_utf8_unchecked(ZEROES, 64)));
                    n -= 64;
                }
                if (n > 0) KELP_TRY(buf_->write_str(::kelp::str::from_utf8_unchecked(ZEROES, n)));
                break;
            }
            case Part::Tag::Num: {
                // Room for five decimal digits, filled from the end: the value 7 leaves `d` at the
                // last byte, with length 1.
                char digits[5];
                const char* d = num::write_decimal(part.value, digits + sizeof digits);
                KELP_TRY(buf_->write_str(
                    ::kelp::str::from_utf8_unchecked(d, static_cast<usize>(digits + sizeof digits - d))));
                break;
            }
            case Part::Tag::Copy:
                KELP_TRY(buf_->write_str(::kelp::str::from_utf8_unchecked(part.bytes.data(), part.bytes.size())));
                break;
        }
    }
    return Ok();
}

Result Formatter::pad_formatted_parts(const Formatted& formatted) {
    if (width_.is_none()) return write_formatted_parts(formatted);
    usize width = *width_;
    // A copy, so that the sign can be cleared below without touching the caller's value.
    Formatted f = formatted;
    char32_t old_fill = fill_;
    u8 old_align = align_;
    if (sign_aware_zero_pad()) {
        // The sign goes before the zeros.
        KELP_TRY(buf_->write_str(f.sign));
        // The sign is already out, so it uses up width here and is cleared to avoid a second copy.
        // "-1.5" at width 8 leaves width 7 for three characters, giving "-00001.5". A sign wider
        // than the width yields 0 rather than wrapping.
        width = width > f.sign.len() ? width - f.sign.len() : 0;
        f.sign = ::kelp::str();
        fill_ = U'0';
        align_ = static_cast<u8>(Alignment::Right);
    }
    usize len = f.len();
    if (width <= len) {
        KELP_TRY(write_formatted_parts(f));
    } else {
        // With zero fill `align_` is now right, so all zeros land in front; otherwise the
        // placeholder's alignment applies.
        Split s = split_padding(width - len, align_, Alignment::Right);
        KELP_TRY(write_fill(s.pre));
        KELP_TRY(write_formatted_parts(f));
        KELP_TRY(write_fill(s.post));
    }
    fill_ = old_fill;
    align_ = old_align;
    return Ok();
}

// Piece i is the literal text before placeholder i, and an empty piece marks placeholders with
// nothing between them. "a{}b" has pieces "a" and "b" around one argument.
Result write(Write& out, const Arguments& args) {
    Formatter fmt(out);
    auto pieces = args.pieces();
    auto argv = args.args();
    usize idx = 0;
    // Without specs the arguments are taken in order. The formatter is not reset between them, so
    // a function that changes its options must restore them or the next argument inherits the
    // change.
    if (!args.has_specs()) {
        usize n = argv.size() < pieces.size() ? argv.size() : pieces.size();
        for (; idx < n; ++idx) {
            if (!pieces[idx].is_empty()) KELP_TRY(out.write_str(pieces[idx]));
            KELP_TRY(argv[idx].formatter(argv[idx].value, fmt));
        }
    } else {
        auto specs = args.specs();
        // Assigns in place in every case: an optional returned by value and then copied costs a
        // store-to-load stall per placeholder.
        auto load_count = [&](Option<usize>& dst, const CountSpec& c) {
            switch (c.tag) {
                case CountSpec::Tag::Literal:
                    dst = Option<usize>(c.value);
                    return;
                // The count is read from another argument, with `c.value` as its index; an
                // argument that is not a count leaves the option unset.
                case CountSpec::Tag::FromArgument: {
                    const ArgumentV1& a = argv[c.value];
                    if (a.is_count())
                        dst = Option<usize>(*static_cast<const usize*>(a.value));
                    else
                        dst = Option<usize>();
                    return;
                }
                case CountSpec::Tag::Implied:
                    break;
            }
            dst = Option<usize>();
        };
        usize n = specs.size() < pieces.size() ? specs.size() : pieces.size();
        for (; idx < n; ++idx) {
            if (!pieces[idx].is_empty()) KELP_TRY(out.write_str(pieces[idx]));
            const Placeholder& spec = specs[idx];
            // All five options are overwritten each time, so nothing carries over from the
            // previous placeholder.
            fmt.fill_ = spec.fill;
            fmt.align_ = spec.align;
            fmt.flags_ = spec.flags;
            load_count(fmt.width_, spec.width);
            load_count(fmt.precision_, spec.precision);
            // Selected by position, so arguments can be reordered or used by several placeholders.
            const ArgumentV1& a = argv[spec.position];
            KELP_TRY(a.formatter(a.value, fmt));
        }
    }
    // The literal text after the last placeholder, if there is one.
    if (idx < pieces.size()) KELP_TRY(out.write_str(pieces[idx]));
    return Ok();
}

// A size guess in bytes, exact when there are no arguments. Otherwise the literal text is doubled
// to leave room for values: "Hello, {}!" has 8 literal bytes and gives 16.
usize Arguments::estimated_capacity() const {
    usize total = 0;
    for (::kelp::str p : pieces_) total += p.len();
    if (args_.empty()) return total;
    // A string that starts with a placeholder and has little literal text gives no useful basis:
    // "{}!" returns 0.
    if (!pieces_.empty() && pieces_[0].is_empty() && total < 16) return 0;
    usize doubled = 0;
    // Doubling that overflows also falls back to 0.
    if (__builtin_mul_overflow(total, usize{2}, &doubled)) return 0;
    return doubled;
}

}  // namespace kelp::core::fmt
