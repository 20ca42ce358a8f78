/*
 * Converts, compares, extends and formats byte strings that need not be UTF-8. Case changes on a
 * Slice copy it into a Buf and rewrite that in place, with the same byte helper that the
 * case-blind comparison uses. Both formatters walk the bytes as chunks, each a run of valid text
 * and the broken sequence after it; Display builds a replaced copy only when it has to pad or cut.
 */
#include "std/src/sys_common/os_str_bytes.h"

#include <cstring>

#include "core/src/char/escape.h"
#include "core/src/fmt/fmt.h"
#include "core/src/str/converts.h"
#include "core/src/str/lossy.h"
#include "core/src/str/validations.h"

namespace kelp::std::sys_common::os_str_bytes {

namespace {
// Bytes from 0x80 up pass through unchanged, so multi-byte UTF-8 sequences survive; 'A' (65)
// becomes 'a' (97).
constexpr u8 lower(u8 b) { return b >= 'A' && b <= 'Z' ? static_cast<u8>(b + 32) : b; }
constexpr u8 upper(u8 b) { return b >= 'a' && b <= 'z' ? static_cast<u8>(b - 32) : b; }
}  // namespace

Option<::kelp::str> Slice::to_str() const { return core::str::converts::from_utf8(inner_).ok(); }

Cow<::kelp::str> Slice::to_string_lossy() const { return String::from_utf8_lossy(inner_); }

Result<String, Buf> Buf::into_string() && {
    Result<String, alloc::string::FromUtf8Error> r = String::from_utf8(::std::move(inner_));
    // The error carries the original bytes, so a failed conversion hands the buffer back instead
    // of losing it.
    if (r.is_err()) return Err(Buf(::std::move(r).unwrap_err_unchecked().into_bytes()));
    return Ok(::std::move(r).unwrap_unchecked());
}

Buf Slice::to_ascii_lowercase() const {
    Buf b = to_owned();
    b.make_ascii_lowercase();
    return b;
}

Buf Slice::to_ascii_uppercase() const {
    Buf b = to_owned();
    b.make_ascii_uppercase();
    return b;
}

bool Slice::is_ascii() const {
    for (u8 b : inner_)
        if (b >= 0x80) return false;
    return true;
}

bool Slice::eq_ignore_ascii_case(Slice other) const {
    if (inner_.size() != other.inner_.size()) return false;
    for (usize i = 0; i < inner_.size(); ++i)
        if (lower(inner_[i]) != lower(other.inner_[i])) return false;
    return true;
}

void Buf::push_slice(Slice s) {
    ::std::span<const u8> src = s.as_bytes();
    if (src.empty()) return;
    const u8* base = inner_.as_ptr();
    if (src.data() >= base && src.data() < base + inner_.len()) {
        // Growing may move the block the slice views: copy from the same offset afterwards.
        usize offset = static_cast<usize>(src.data() - base);
        // With "abc" and a view of its "bc", offset is 1, n is 2 and len is 3, giving "abcbc". The
        // source ends at or before len, so the ranges given to memcpy cannot overlap.
        usize n = src.size();
        usize len = inner_.len();
        inner_.reserve(n);
        ::std::memcpy(inner_.as_mut_ptr() + len, inner_.as_ptr() + offset, n);
        inner_.set_len(len + n);
        return;
    }
    inner_.extend_from_slice(src);
}

void Buf::make_ascii_lowercase() {
    for (u8& b : inner_) b = lower(b);
}

void Buf::make_ascii_uppercase() {
    for (u8& b : inner_) b = upper(b);
}

bool operator==(Slice a, Slice b) {
    return a.inner_.size() == b.inner_.size() &&
           (a.inner_.empty() || ::std::memcmp(a.inner_.data(), b.inner_.data(), a.inner_.size()) == 0);
}

::std::strong_ordering operator<=>(Slice a, Slice b) {
    usize n = a.inner_.size() < b.inner_.size() ? a.inner_.size() : b.inner_.size();
    // Compares the common prefix as unsigned bytes; an empty prefix skips memcmp, since an empty
    // span may hold a null pointer.
    int c = n ? ::std::memcmp(a.inner_.data(), b.inner_.data(), n) : 0;
    if (c != 0) return c < 0 ? ::std::strong_ordering::less : ::std::strong_ordering::greater;
    // With equal prefixes the shorter one sorts first: "ab" comes before "abc".
    return a.inner_.size() <=> b.inner_.size();
}

}  // namespace kelp::std::sys_common::os_str_bytes

namespace kelp::core::fmt {

using std::sys_common::os_str_bytes::Slice;

Result Display<Slice>::fmt(const Slice& s, Formatter& f) {
    Option<::kelp::str> text = s.to_str();
    if (text.is_some()) return f.pad(*text);
    // Padding needs the character count of the whole replaced text.
    if (f.width().is_some() || f.precision().is_some()) return f.pad(s.to_string_lossy().get());
    core::str::lossy::Utf8LossyChunksIter chunks = core::str::lossy::Utf8Lossy::from_bytes(s.as_bytes()).chunks();
    for (Option<core::str::lossy::Utf8LossyChunk> c = chunks.next(); c.is_some(); c = chunks.next()) {
        KELP_TRY(f.write_str(c->valid));
        // An empty broken part means the valid text ended without an error, so no replacement
        // character is due.
        if (!c->broken.empty()) KELP_TRY(f.write_char(U'\uFFFD'));
    }
    return Ok();
}

Result Debug<Slice>::fmt(const Slice& s, Formatter& f) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    KELP_TRY(f.write_char(U'"'));
    core::str::lossy::Utf8LossyChunksIter chunks = core::str::lossy::Utf8Lossy::from_bytes(s.as_bytes()).chunks();
    for (Option<core::str::lossy::Utf8LossyChunk> c = chunks.next(); c.is_some(); c = chunks.next()) {
        const u8* p = c->valid.as_ptr();
        const u8* end = p + c->valid.len();
        const u8* run = p;  // characters shown as themselves are written in one piece
        while (p < end) {
            const u8* at = p;
            char32_t ch = core::str::validations::next_code_point(p);
            core::char_::EscapeDebug esc = core::char_::escape_debug(ch);
            // p is already past this character while run stays behind, so it joins the pending
            // piece.
            if (esc.inner().state() == core::char_::EscapeDefault::State::Char) continue;
            // Flushes the plain text before the escape to keep the order: for a"b this writes a,
            // then the escaped quote, and run restarts at b.
            if (at > run) KELP_TRY(f.write_str(::kelp::str::from_utf8_unchecked(run, static_cast<usize>(at - run))));
            for (char32_t e : esc) KELP_TRY(f.write_char(e));
            run = p;
        }
        if (end > run) KELP_TRY(f.write_str(::kelp::str::from_utf8_unchecked(run, static_cast<usize>(end - run))));
        for (u8 b : c->broken) {
            // The high and low four bits each pick a digit, so 0xC3 gives \xC3; the array has no
            // terminator, hence the explicit length 4.
            char x[4] = {'\\', 'x', HEX[b >> 4], HEX[b & 15]};
            KELP_TRY(f.write_str(::kelp::str::from_utf8_unchecked(x, 4)));
        }
    }
    return f.write_char(U'"');
}

}  // namespace kelp::core::fmt
