/*
 * Builds the panic messages for invalid string slices. The failed slice's text and indices are
 * classified in a fixed order: out of bounds, then reversed, then inside a character. The message
 * is assembled piece by piece in a stack buffer, which is handed to the panic machinery as a
 * single fragment.
 */
#include "core/src/char/encode.h"
#include "core/src/char/escape.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"
#include "core/src/str/validations.h"

namespace kelp::core::str {

namespace {

// Fixed-size message builder: the slice panics run on the panic path and never allocate.
class MessageBuf {
public:
    void put(::kelp::str s) {
        // Bytes past the buffer's end are dropped silently; quoting at most 256 bytes of the text
        // keeps the messages below that limit.
        for (usize i = 0; i < s.len() && len_ < sizeof buf_; ++i) buf_[len_++] = static_cast<char>(s.byte(i));
    }
    void put_usize(usize v) {
        // Twenty digits fit the largest 64-bit value; they are written backwards from the end, so
        // d points at the first one.
        char digits[20];
        const char* d = fmt::num::write_decimal(v, digits + sizeof digits);
        put(::kelp::str::from_utf8_unchecked(d, static_cast<usize>(digits + sizeof digits - d)));
    }
    // The character's debug form: quoted, escaped when it is unprintable or extends a grapheme.
    void put_char_debug(char32_t c) {
        put("'");
        auto esc = char_::escape_debug(c);
        while (auto e = esc.next()) {
            u8 utf8[4];
            put(::kelp::str::from_utf8_unchecked(utf8, char_::encode_utf8_raw(*e, utf8)));
        }
        put("'");
    }
    ::kelp::str text() const { return ::kelp::str::from_utf8_unchecked(buf_, len_); }
    // The buffer dies with this frame while the panic unwinds: the payload gets a copy.
    [[noreturn]] void panic(Location loc) const {
        ::kelp::str t = text();
        core::panicking::detail::panic_fragments(&t, 1, loc);
    }

private:
    char buf_[512];
    usize len_ = 0;
};

}  // namespace

void slice_error_fail(::kelp::str text, usize begin, usize end, Location loc) {
    constexpr usize MAX_DISPLAY_LENGTH = 256;
    auto [truncated, shown] = validations::truncate_to_char_boundary(text, MAX_DISPLAY_LENGTH);
    ::kelp::str ellipsis = truncated ? ::kelp::str("[...]") : ::kelp::str("");
    MessageBuf msg;

    if (begin > text.len() || end > text.len()) {
        // When both indices are out of bounds, begin is the one reported.
        usize oob = begin > text.len() ? begin : end;
        msg.put("byte index ");
        msg.put_usize(oob);
        msg.put(" is out of bounds of `");
        msg.put(shown);
        msg.put("`");
        msg.put(ellipsis);
        msg.panic(loc);
    }
    if (begin > end) {
        msg.put("begin <= end (");
        msg.put_usize(begin);
        msg.put(" <= ");
        msg.put_usize(end);
        msg.put(") when slicing `");
        msg.put(shown);
        msg.put("`");
        msg.put(ellipsis);
        msg.panic(loc);
    }
    // Both indices are now within the text and ordered, so a valid begin leaves end as the
    // culprit. The slice must really be invalid: with end at len() the decoding below would read
    // past the text.
    usize index = text.is_char_boundary(begin) ? end : begin;
    usize char_start = index;
    while (!text.is_char_boundary(char_start)) --char_start;
    const u8* p = text.as_ptr() + char_start;
    char32_t c = validations::next_code_point(p);
    // Decoding moved p past the character: for "aéb" cut at 2, the range is 1..3.
    usize char_end = static_cast<usize>(p - text.as_ptr());
    msg.put("byte index ");
    msg.put_usize(index);
    msg.put(" is not a char boundary; it is inside ");
    msg.put_char_debug(c);
    msg.put(" (bytes ");
    msg.put_usize(char_start);
    msg.put("..");
    msg.put_usize(char_end);
    msg.put(") of `");
    msg.put(shown);
    msg.put("`");
    msg.put(ellipsis);
    msg.panic(loc);
}

}  // namespace kelp::core::str

namespace kelp::core::str::traits {

// Called when an inclusive end is the largest usize, where adding one would wrap to 0.
void str_index_overflow_fail(Location loc) { core::panicking::panic("attempted to index str up to maximum usize", loc); }

}  // namespace kelp::core::str::traits
