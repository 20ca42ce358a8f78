// Debug escaping of text and characters: the debug forms of str and char, and the escape_debug,
// escape_default and escape_unicode iterators, against escapes built here from the character
// classes; every output is valid UTF-8 and reads back to its input.
#include <string>

#include "fuzz_support.h"

using namespace kelp::prelude;
namespace ch = kelp::core::char_;

namespace {

std::string hex_escape(char32_t c) {
    char b[16];
    std::snprintf(b, sizeof b, "\\u{%x}", static_cast<unsigned>(c));
    return b;
}

// The backslash escapes both forms share; empty when the character has none.
std::string backslash_escape(char32_t c) {
    switch (c) {
        case U'\t': return "\\t";
        case U'\r': return "\\r";
        case U'\n': return "\\n";
        case U'\\': case U'\'': case U'"': return std::string("\\") + static_cast<char>(c);
        default: return "";
    }
}

// The escape debug output uses for one character. `str::escape_debug` tests grapheme extenders
// only at the text's first character; the debug form of a text tests every character.
std::string ref_debug(char32_t c, bool test_extend = true) {
    if (std::string b = backslash_escape(c); !b.empty()) return b;
    if ((test_extend && kelp::core::unicode::unicode_data::grapheme_extend::lookup(c)) ||
        !kelp::core::unicode::printable::is_printable(c))
        return hex_escape(c);
    std::string s;
    fuzz::append_utf8(s, c);
    return s;
}

std::string ref_default(char32_t c) {
    if (std::string b = backslash_escape(c); !b.empty()) return b;
    if (c >= 0x20 && c <= 0x7E) return std::string(1, static_cast<char>(c));
    return hex_escape(c);
}

// Drains an escape iterator, checking its exact length, nth and last on copies first.
template <class Esc>
std::string drain(Esc e, size_t k) {
    std::u32string all;
    usize len = e.len();
    auto [lo, hi] = e.size_hint();
    Esc for_nth = e, for_last = e;
    for (Option<char32_t> c = e.next(); c.is_some(); c = e.next()) all += *c;
    FUZZ_CHECK(len == all.size() && lo == len && hi.is_some() && *hi == len, "length %zu, size_hint %zu, drained %zu",
               len, lo, all.size());
    Option<char32_t> nth = for_nth.nth(k);
    FUZZ_CHECK(k < all.size() ? nth.is_some() && *nth == all[k] : nth.is_none(), "nth(%zu)", k);
    Option<char32_t> last = for_last.last();
    FUZZ_CHECK(all.empty() ? last.is_none() : last.is_some() && *last == all.back(), "last()");
    std::string out;
    for (char32_t c : all) fuzz::append_utf8(out, c);
    return out;
}

void check_char(char32_t c, size_t k) {
    std::string want = ref_debug(c);
    FUZZ_CHECK(drain(ch::escape_debug(c), k) == want, "escape_debug(U+%X)", static_cast<unsigned>(c));
    FUZZ_CHECK(drain(ch::escape_default(c), k) == ref_default(c), "escape_default(U+%X)", static_cast<unsigned>(c));
    FUZZ_CHECK(drain(ch::escape_unicode(c), k) == hex_escape(c), "escape_unicode(U+%X)", static_cast<unsigned>(c));

    String dbg = KELP_FORMAT("{:?}", c);
    FUZZ_CHECK(dbg.as_str().view() == "'" + want + "'", "{:?} of U+%X is %s", static_cast<unsigned>(c),
               std::string(dbg.as_str().view()).c_str());
    std::string back, one;
    fuzz::append_utf8(one, c);
    FUZZ_CHECK(fuzz::unescape(dbg.as_str().view(), '\'', 0, back) && back == one, "char debug form does not read back");
    String shown = KELP_FORMAT("{}", ch::escape_default(c));
    FUZZ_CHECK(shown.as_str().view() == ref_default(c), "Display of escape_default(U+%X)", static_cast<unsigned>(c));
}

void check_text(str s) {
    std::string want = "\"";
    for (char32_t c : s.chars()) want += ref_debug(c);
    want += "\"";
    String dbg = KELP_FORMAT("{:?}", s);
    FUZZ_CHECK(fuzz::is_utf8(dbg.as_str().view()), "str debug form is not UTF-8");
    FUZZ_CHECK(dbg.as_str().view() == want, "str debug form differs (%zu bytes, want %zu)", dbg.len(), want.size());
    std::string back;
    FUZZ_CHECK(fuzz::unescape(dbg.as_str().view(), '"', 0, back) && back == s.view(), "str debug form does not read back");

    // The whole-text iterators agree with the characters' escapes and keep their size bounds.
    std::string want_iter;
    bool first = true;
    for (char32_t c : s.chars()) {
        want_iter += ref_debug(c, first);
        first = false;
    }
    auto it = s.escape_debug();
    auto [lo, hi] = it.size_hint();
    std::string flat;
    size_t n = 0;
    for (char32_t c : it) {
        fuzz::append_utf8(flat, c);
        ++n;
    }
    FUZZ_CHECK(flat == want_iter, "str::escape_debug differs from the characters' escapes");
    FUZZ_CHECK(lo <= n && hi.is_some() && n <= *hi, "size_hint (%zu, %zu) does not hold %zu", lo, hi.is_some() ? *hi : 0, n);
    std::string def;
    for (char32_t c : s.chars()) def += ref_default(c);
    FUZZ_CHECK(KELP_FORMAT("{}", s.escape_default()).as_str().view() == def, "str::escape_default");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    size_t k = in.take<uint8_t>() % 12;
    if (in.take<uint8_t>() & 1) {
        // Code points drawn straight from the input reach every plane.
        std::string text;
        while (in.left() >= 3 && text.size() < 4096) {
            uint32_t v = (in.take<uint8_t>() | in.take<uint8_t>() << 8 | in.take<uint8_t>() << 16) % 0x110000;
            if (v >= 0xD800 && v <= 0xDFFF) continue;
            check_char(static_cast<char32_t>(v), k);
            fuzz::append_utf8(text, static_cast<char32_t>(v));
        }
        check_text(str::from_utf8_unchecked(reinterpret_cast<const u8*>(text.data()), text.size()));
        return 0;
    }
    std::string_view rest = in.rest();
    size_t valid = rest.size();
    int len;
    fuzz::ref_utf8(rest, valid, len);
    str s = str::from_utf8_unchecked(reinterpret_cast<const u8*>(rest.data()), valid);
    check_text(s);
    size_t i = 0;
    for (char32_t c : s.chars())
        if (i++ < 64) check_char(c, k);
    return 0;
}
