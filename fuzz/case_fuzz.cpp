// Case mapping of text and characters: str::to_lowercase / to_uppercase against the characters'
// mappings with the final-sigma rule applied here, the character iterators against the table
// lookups, and ASCII text against plain ASCII case conversion.
#include <string>

#include "fuzz_support.h"

using namespace kelp::prelude;
namespace ch = kelp::core::char_;
namespace ud = kelp::core::unicode::unicode_data;

namespace {

// Turns the input into valid UTF-8, builds the expected lower and upper case one code point at a
// time, and compares both the character iterators and the whole-string functions with it.
// append_mapping and drain write the two sides of the iterator check into strings of the same
// form. final_sigma supplies the one rule that needs a character's neighbours, so it is applied
// while the expected text is assembled.
void append_mapping(std::string& out, const ud::conversions::CaseMapping& m) {
    fuzz::append_utf8(out, m[0]);  // U+0000 maps to itself; later ones end the mapping
    for (size_t i = 1; i < 3 && m[i] != U'\0'; ++i) fuzz::append_utf8(out, m[i]);
}

bool cased(char32_t c) { return ud::cased::lookup(c); }
bool ignorable(char32_t c) { return ud::case_ignorable::lookup(c); }

// Capital sigma becomes final when a cased character comes before it and none after it, case-
// ignorable characters skipped on both sides.
bool final_sigma(const std::u32string& cs, size_t i) {
    size_t j = i;
    bool before = false;
    while (j > 0) {
        char32_t c = cs[--j];
        // Ignorable is tested before cased because a character can be both, and then it has to be
        // skipped. In ΑΣ' the apostrophe is skipped, Α is cased and nothing cased follows, so the
        // sigma is final; a lone Σ isn't.
        if (ignorable(c)) continue;
        before = cased(c);
        break;
    }
    bool after = false;
    for (size_t k = i + 1; k < cs.size(); ++k) {
        if (ignorable(cs[k])) continue;
        after = cased(cs[k]);
        break;
    }
    return before && !after;
}

template <class It>
std::string drain(It it, const ud::conversions::CaseMapping& m, char32_t c) {
    // A zero in slot 1 or 2 ends the mapping, so {S, S, 0} wants 2.
    size_t want = m[1] == U'\0' ? 1 : m[2] == U'\0' ? 2 : 3;
    FUZZ_CHECK(it.len() == want, "mapping of U+%X: len %zu, want %zu", static_cast<unsigned>(c), it.len(), want);
    std::string out;
    for (Option<char32_t> x = it.next(); x.is_some(); x = it.next()) fuzz::append_utf8(out, *x);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    std::string text;
    if (in.take<uint8_t>() & 1) {
        // Code points from the input, with capital sigma and case-ignorable marks made common.
        static const char32_t common[] = {U'\u03A3', U'\'', U'\u0301', U'.', U'A', U'\u0130', U'\u00DF', U' '};
        while (in.left() >= 3 && text.size() < 4096) {
            uint32_t v = (in.take<uint8_t>() | in.take<uint8_t>() << 8 | in.take<uint8_t>() << 16);
            // The top bit picks one of the eight common characters, 0x800003 giving the full stop;
            // otherwise the value is folded into the Unicode range, 0x110041 giving A.
            v = v & 0x800000 ? common[v % 8] : v % 0x110000;
            // Surrogates have no UTF-8 form, and the text must be valid for the unchecked view
            // below.
            if (v >= 0xD800 && v <= 0xDFFF) continue;
            fuzz::append_utf8(text, static_cast<char32_t>(v));
        }
    } else {
        std::string_view rest = in.rest();
        size_t valid = rest.size();
        int len;
        fuzz::ref_utf8(rest, valid, len);
        text = rest.substr(0, valid);
    }
    str s = str::from_utf8_unchecked(reinterpret_cast<const u8*>(text.data()), text.size());
    std::u32string cs = fuzz::ref_decode(text);

    std::string lower, upper;
    for (size_t i = 0; i < cs.size(); ++i) {
        char32_t c = cs[i];
        // ASCII is expected from arithmetic instead of the table lookup, A (65) giving a (97).
        auto lm = c < 0x80 ? ud::conversions::CaseMapping{c >= 'A' && c <= 'Z' ? c + 32 : c, 0, 0} : ud::conversions::to_lower(c);
        auto um = c < 0x80 ? ud::conversions::CaseMapping{c >= 'a' && c <= 'z' ? c - 32 : c, 0, 0} : ud::conversions::to_upper(c);
        std::string l, u;
        append_mapping(l, lm);
        append_mapping(u, um);
        FUZZ_CHECK(drain(ch::to_lowercase(c), lm, c) == l, "to_lowercase(U+%X) iterator", static_cast<unsigned>(c));
        FUZZ_CHECK(drain(ch::to_uppercase(c), um, c) == u, "to_uppercase(U+%X) iterator", static_cast<unsigned>(c));
        if (c == U'\u03A3') lower += final_sigma(cs, i) ? "\u03C2" : "\u03C3";
        else lower += l;
        upper += u;
    }
    String got_lower = kelp::alloc::str::to_lowercase(s), got_upper = kelp::alloc::str::to_uppercase(s);
    FUZZ_CHECK(fuzz::is_utf8(got_lower.as_str().view()) && fuzz::is_utf8(got_upper.as_str().view()), "not UTF-8");
    FUZZ_CHECK(got_lower.as_str().view() == lower, "to_lowercase of %zu bytes differs", text.size());
    FUZZ_CHECK(got_upper.as_str().view() == upper, "to_uppercase of %zu bytes differs", text.size());

    bool ascii = true;
    // Read as unsigned char, since in a signed char bytes from 0x80 up would be negative and pass
    // as ASCII. Empty text counts as ASCII.
    for (unsigned char b : text) ascii = ascii && b < 0x80;
    if (ascii) {
        std::string al = text, au = text;
        for (char& b : al) b = b >= 'A' && b <= 'Z' ? b + 32 : b;
        for (char& b : au) b = b >= 'a' && b <= 'z' ? b - 32 : b;
        // lower and upper were compared with the library's output above, so this ties both to the
        // plain ASCII rule.
        FUZZ_CHECK(lower == al && upper == au, "ASCII text maps outside ASCII case rules");
    }
    return 0;
}
