// UTF-8 validation, the lossy view (chunks, display, debug form, from_utf8_lossy), character
// iteration and UTF-16 decoding and encoding, each against a byte-at-a-time reference.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "core/src/str/validations.h"
#include "kelp.h"

using namespace kelp::prelude;
using kelp::core::str::lossy::Utf8Lossy;

namespace {

std::span<const u8> as_bytes(std::string_view s) { return {reinterpret_cast<const u8*>(s.data()), s.size()}; }
std::string_view sv(str s) { return s.view(); }
std::string_view sv(std::span<const u8> b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// The reference lossy rendering and the chunks it is made of.
struct RefChunk {
    // A valid run and the broken bytes right after it, both views of the input. `broken` is empty
    // only in a last chunk whose text ends well.
    std::string_view valid, broken;
};
// Restarts the reference validator after each broken sequence. "ab\xFFc" gives "ab" with one
// broken byte, then "c" with none; empty input gives no chunks at all.
std::vector<RefChunk> ref_chunks(std::string_view s) {
    std::vector<RefChunk> out;
    while (!s.empty()) {
        size_t valid;
        int len;
        if (fuzz::ref_utf8(s, valid, len)) {
            out.push_back({s, {}});
            break;
        }
        // An incomplete sequence at the end is broken as a whole.
        size_t broken = len == 0 ? s.size() - valid : static_cast<size_t>(len);
        out.push_back({s.substr(0, valid), s.substr(valid, broken)});
        s.remove_prefix(valid + broken);
    }
    return out;
}

// Valid input is finished at the early return; everything after it examines the error.
void check_validation(std::string_view in) {
    size_t valid_up_to = 0;
    int error_len = 0;
    bool ok = fuzz::ref_utf8(in, valid_up_to, error_len);
    auto r = kelp::core::str::converts::from_utf8(as_bytes(in));
    FUZZ_CHECK(r.is_ok() == ok, "from_utf8 says %d for %zu bytes", r.is_ok(), in.size());
    if (ok) {
        str s = r.value();
        // The result must have the input's own address and length, so validation may not copy.
        FUZZ_CHECK(s.as_ptr() == as_bytes(in).data() && s.len() == in.size(), "from_utf8 returned another view");
        namespace v = kelp::core::str::validations;
        for (auto k : {v::detail::Kernel::Portable, v::detail::Kernel::Avx2, v::detail::Kernel::Avx512})
            if (v::detail::kernel_supported(k))
                FUZZ_CHECK(v::detail::run_utf8_validation_with(k, as_bytes(in).data(), in.size()).is_ok(),
                           "kernel %d rejects valid text", static_cast<int>(k));
        return;
    }
    const kelp::Utf8Error& e = r.error();
    FUZZ_CHECK(e.valid_up_to() == valid_up_to, "valid_up_to %zu, reference %zu", e.valid_up_to(), valid_up_to);
    Option<u8> len = e.error_len();
    // The reference reports a sequence cut off by the end of input as length 0, which the library
    // expresses as an absent length.
    FUZZ_CHECK(error_len == 0 ? len.is_none() : len.is_some() && *len == error_len, "error_len %d, reference %d",
               len.is_some() ? *len : 0, error_len);

    // Every vector kernel the processor runs agrees, not only the one chosen at run time.
    namespace v = kelp::core::str::validations;
    for (auto k : {v::detail::Kernel::Portable, v::detail::Kernel::Avx2, v::detail::Kernel::Avx512}) {
        // A kernel the processor lacks cannot be run here, so it is passed over and not counted as
        // a failure.
        if (!v::detail::kernel_supported(k)) continue;
        auto kr = v::detail::run_utf8_validation_with(k, as_bytes(in).data(), in.size());
        // `e` has already been matched with the reference, so equality with it ties each kernel to
        // the reference too.
        FUZZ_CHECK(!kr.is_ok() && kr.error() == e, "kernel %d: ok %d or another error", static_cast<int>(k), kr.is_ok());
    }

    auto owned = String::from_utf8(Vec<u8>::from(as_bytes(in)));
    // A failed conversion has to hand back the bytes it was given, so the caller loses nothing.
    FUZZ_CHECK(!owned.is_ok() && owned.error().utf8_error() == e && sv(owned.error().as_bytes()) == in,
               "String::from_utf8 lost the bytes or the error");
}

// Builds the expected text from the reference chunks, never from the library's, and then holds
// from_utf8_lossy and Display to it.
void check_lossy(std::string_view in) {
    std::vector<RefChunk> ref = ref_chunks(in);
    std::string rendered, debug = "\"";
    size_t i = 0;
    for (auto chunk : Utf8Lossy::from_bytes(as_bytes(in)).chunks()) {
        // Guards the indexing of `ref` below; the check after the loop catches the opposite case
        // of too few chunks.
        FUZZ_CHECK(i < ref.size(), "more chunks than the reference's %zu", ref.size());
        FUZZ_CHECK(sv(chunk.valid) == ref[i].valid && sv(chunk.broken) == ref[i].broken,
                   "chunk %zu: valid %zu broken %zu bytes, reference %zu and %zu", i, chunk.valid.len(),
                   chunk.broken.size(), ref[i].valid.size(), ref[i].broken.size());
        rendered += ref[i].valid;
        // One replacement character per broken sequence, whatever its length: a final "\xE2\x82"
        // becomes one, not two.
        if (!ref[i].broken.empty()) rendered += "\xEF\xBF\xBD";
        ++i;
    }
    FUZZ_CHECK(i == ref.size(), "%zu chunks, reference %zu", i, ref.size());

    auto cow = String::from_utf8_lossy(as_bytes(in));
    FUZZ_CHECK(sv(cow.get()) == rendered, "from_utf8_lossy differs from the reference rendering");
    // Valid input must come back as a view, and only input that needs a replacement as an owned
    // string.
    FUZZ_CHECK(cow.is_borrowed() == fuzz::is_utf8(in), "from_utf8_lossy borrows %d", cow.is_borrowed());

    String shown = KELP_FORMAT("{}", Utf8Lossy::from_bytes(as_bytes(in)));
    FUZZ_CHECK(sv(shown.as_str()) == rendered, "Display of Utf8Lossy differs from from_utf8_lossy");

    // The debug form is valid text that reads back to exactly the input bytes.
    String dbg = KELP_FORMAT("{:?}", Utf8Lossy::from_bytes(as_bytes(in)));
    std::string back;
    FUZZ_CHECK(fuzz::is_utf8(sv(dbg.as_str())), "debug form is not UTF-8");
    FUZZ_CHECK(fuzz::unescape(sv(dbg.as_str()), '"', 'a', back) && back == in, "debug form %.*s does not read back",
               static_cast<int>(dbg.len()), dbg.as_str().data());
}

// Needs valid UTF-8, since it compares with a plain decoding; the entry point passes only the
// prefix the reference accepted.
void check_chars(str s) {
    std::u32string ref = fuzz::ref_decode(sv(s));
    std::u32string fwd, back;
    for (char32_t c : s.chars()) fwd += c;
    FUZZ_CHECK(fwd == ref, "chars() differ from the reference decoding");
    auto it = s.chars();
    // Characters arrive last first, so each is put in front to restore text order.
    for (Option<char32_t> c = it.next_back(); c.is_some(); c = it.next_back()) back.insert(back.begin(), *c);
    FUZZ_CHECK(back == ref, "chars().next_back() differ from the reference decoding");
    FUZZ_CHECK(s.chars().count() == ref.size(), "count %zu, reference %zu", s.chars().count(), ref.size());
    // Expected byte offset, the sum of the encoded lengths so far. Characters of one, two and
    // three bytes start at 0, 1 and 3.
    usize at = 0;
    size_t k = 0;
    for (auto [offset, c] : s.char_indices()) {
        FUZZ_CHECK(offset == at && c == ref[k], "char_indices at %zu", k);
        std::string one;
        // Encoding the character again gives its width without asking the library.
        fuzz::append_utf8(one, c);
        at += one.size();
        ++k;
    }

    // To UTF-16 and back.
    std::vector<u16> units, ref_units;
    for (u16 u : s.encode_utf16()) units.push_back(u);
    for (char32_t c : ref) {
        uint32_t v = c;
        if (v < 0x10000) {
            ref_units.push_back(static_cast<u16>(v));
        } else {
            // Above 0xFFFF the value less 0x10000 is split into two halves of ten bits. U+1F600
            // leaves 0xF600, which gives 0xD83D and 0xDE00.
            ref_units.push_back(static_cast<u16>(0xD800 + ((v - 0x10000) >> 10)));
            ref_units.push_back(static_cast<u16>(0xDC00 + ((v - 0x10000) & 0x3FF)));
        }
    }
    FUZZ_CHECK(units == ref_units, "encode_utf16 differs from the reference");
    auto again = String::from_utf16(units);
    FUZZ_CHECK(again.is_ok() && sv(again.value().as_str()) == sv(s), "from_utf16 does not give the text back");
}

// Reads the same raw bytes as UTF-16 units in the machine's byte order; an odd last byte is
// dropped.
void check_utf16(std::string_view raw) {
    std::vector<u16> units(raw.size() / 2);
    // Copied and not cast, because the text may start at an odd address.
    if (!units.empty()) std::memcpy(units.data(), raw.data(), units.size() * 2);
    // Reference decoding: characters and the codes of unpaired surrogates, in order.
    std::vector<std::pair<bool, uint32_t>> ref;  // (is char, value)
    std::string lossy;
    bool any_error = false;
    for (size_t i = 0; i < units.size();) {
        uint32_t u = units[i];
        // Outside the surrogate range a unit is a character by itself.
        if (u < 0xD800 || u > 0xDFFF) {
            ref.push_back({true, u});
            ++i;
        } else if (u >= 0xDC00 || i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) {
            // Reached for a trailing surrogate with no leader, a leader at the end, or a leader
            // without a trailing unit after it. The end test comes before units[i + 1] is read.
            ref.push_back({false, u});
            ++i;  // the unit after a lone leading surrogate is decoded on its own
        } else {
            // Joins the two ten-bit halves: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, which
            // is U+1F600.
            ref.push_back({true, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u)});
            i += 2;
        }
    }
    std::string text;
    for (auto [is_char, v] : ref) {
        if (is_char) {
            fuzz::append_utf8(text, static_cast<char32_t>(v));
            fuzz::append_utf8(lossy, static_cast<char32_t>(v));
        } else {
            // `text` gets nothing for a lone surrogate, so it is a full rendering only while this
            // flag stays false.
            any_error = true;
            fuzz::append_utf8(lossy, U'\uFFFD');
        }
    }
    size_t k = 0;
    for (auto item : kelp::core::char_::decode_utf16(std::span<const u16>(units))) {
        // Keeps ref[k] in range; a decoder that stops early is caught after the loop.
        FUZZ_CHECK(k < ref.size(), "decode_utf16 yields more items than the reference");
        if (ref[k].first)
            FUZZ_CHECK(item.is_ok() && static_cast<uint32_t>(item.value()) == ref[k].second, "item %zu: want U+%X", k,
                       ref[k].second);
        else
            FUZZ_CHECK(!item.is_ok() && item.error().unpaired_surrogate() == ref[k].second, "item %zu: want error %X", k,
                       ref[k].second);
        ++k;
    }
    FUZZ_CHECK(k == ref.size(), "decode_utf16 yields %zu items, reference %zu", k, ref.size());
    auto r = String::from_utf16(units);
    FUZZ_CHECK(r.is_ok() == !any_error, "from_utf16 ok %d", r.is_ok());
    // Success was just shown to mean no unpaired surrogate, so `text` is complete here.
    if (r.is_ok()) FUZZ_CHECK(sv(r.value().as_str()) == text, "from_utf16 differs from the reference");
    String l = String::from_utf16_lossy(units);
    FUZZ_CHECK(sv(l.as_str()) == lossy, "from_utf16_lossy differs from the reference");
}

}  // namespace

// The first byte sets the alignment and the remainder is the text, which every check receives
// whole except check_chars.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    // The validator's fast path depends on the alignment of the text; vary it.
    size_t shift = in.take<uint8_t>() & 15;
    std::string_view rest = in.rest();
    // The base is aligned to 16, so `shift` alone decides the alignment of the text. The storage
    // is reused by each run, and no view of it may be kept.
    alignas(16) static unsigned char buf[1 << 16];
    // Input that would not fit behind the shift is skipped, not cut short.
    if (rest.size() + shift > sizeof buf) return 0;
    std::memcpy(buf + shift, rest.data(), rest.size());
    std::string_view text(reinterpret_cast<const char*>(buf + shift), rest.size());

    check_validation(text);
    check_lossy(text);
    size_t valid = text.size();
    int len;
    fuzz::ref_utf8(text, valid, len);
    // The unchecked constructor does not validate, so it may only see the length the reference
    // accepted. Broken input thus still exercises the character checks with its valid prefix.
    check_chars(str::from_utf8_unchecked(reinterpret_cast<const u8*>(text.data()), valid));
    check_utf16(text);
    return 0;
}
