#include <cstring>
#include <string>
#include <vector>

#include "support/support.h"

using namespace kelp::prelude;
using kelp::core::str::converts::from_utf8;
using kelp::core::str::lossy::Utf8Lossy;
using kelp::core::str::validations::UTF8_CHAR_WIDTH;

namespace {

using Bytes = ::std::vector<u8>;

::std::string hex(const Bytes& b) {
    ::std::string s;
    char buf[4];
    for (u8 x : b) {
        ::std::snprintf(buf, sizeof buf, "%02X ", x);
        s += buf;
    }
    return s;
}

// The well-formed sequences, row by row: first-byte range, second-byte range, further bytes.
struct Row {
    u8 lo, hi, second_lo, second_hi, further;
};
constexpr Row WELL_FORMED[] = {
    {0x00, 0x7F, 0, 0, 0},          {0xC2, 0xDF, 0x80, 0xBF, 0}, {0xE0, 0xE0, 0xA0, 0xBF, 1},
    {0xE1, 0xEC, 0x80, 0xBF, 1},    {0xED, 0xED, 0x80, 0x9F, 1}, {0xEE, 0xEF, 0x80, 0xBF, 1},
    {0xF0, 0xF0, 0x90, 0xBF, 2},    {0xF1, 0xF3, 0x80, 0xBF, 2}, {0xF4, 0xF4, 0x80, 0x8F, 2},
};

// Byte-at-a-time reference: the outcome of the sequence starting at i. `len` is the sequence
// length when valid; otherwise `bad` is the count of bytes that began a well-formed sequence
// (error_len), or 0 when the input ended inside one.
struct RefStep {
    bool valid;
    usize len;
    usize bad;
};
struct RowIndex {
    const Row* of[256] = {};
    RowIndex() {
        for (const Row& r : WELL_FORMED)
            for (int b = r.lo; b <= r.hi; ++b) of[b] = &r;
    }
};
RefStep ref_step(const u8* p, usize n) {
    static const RowIndex index;
    const Row* row = index.of[p[0]];
    if (!row) return {false, 0, 1};
    if (row->lo == 0x00) return {true, 1, 0};
    usize total = 2 + row->further;
    for (usize k = 1; k < total; ++k) {
        if (k >= n) return {false, 0, 0};
        u8 lo = k == 1 ? row->second_lo : 0x80, hi = k == 1 ? row->second_hi : 0xBF;
        if (p[k] < lo || p[k] > hi) return {false, 0, k};
    }
    return {true, total, 0};
}

// Reference validation: (valid_up_to, error_len) with error_len -1 for valid input and 0 for none.
::std::pair<usize, int> ref_validate(const u8* p, usize n) {
    usize i = 0;
    while (i < n) {
        RefStep s = ref_step(p + i, n - i);
        if (!s.valid) return {i, static_cast<int>(s.bad)};
        i += s.len;
    }
    return {n, -1};
}

::std::pair<usize, int> outcome(const Result<Unit, kelp::Utf8Error>& r, usize n) {
    if (r.is_ok()) return {n, -1};
    auto e = r.error();
    return {e.valid_up_to(), e.error_len().is_some() ? static_cast<int>(*e.error_len()) : 0};
}

::std::pair<usize, int> actual(const u8* p, usize n) {
    auto r = from_utf8({p, n});
    if (r.is_ok()) {
        EXPECT_EQ(r.value().len(), n);
        return {n, -1};
    }
    return outcome(Result<Unit, kelp::Utf8Error>(kelp::Err(r.error())), n);
}

// The byte-wise loop without the vector pre-pass (the only path on processors without AVX2).
::std::pair<usize, int> bytewise_only(const u8* p, usize n) {
    return outcome(kelp::core::str::validations::detail::run_utf8_validation_from(p, n, 0), n);
}

TEST(Utf8Validation, EdgeCases) {
    struct Case {
        Bytes bytes;
        usize valid_up_to;
        int error_len;  // -1: valid, 0: none
    };
    const Case cases[] = {
        {{}, 0, -1},
        {{0x61, 0xC3, 0x28}, 1, 1},               // C3 needs a continuation byte
        {{0x61, 0xE2, 0x82}, 1, 0},               // cut off at the end
        {{0xED, 0xA0, 0x80}, 0, 1},               // encoded surrogate
        {{0xED, 0x9F, 0xBF}, 3, -1},              // U+D7FF
        {{0xEE, 0x80, 0x80}, 3, -1},              // U+E000
        {{0xF4, 0x90, 0x80, 0x80}, 0, 1},         // above U+10FFFF
        {{0xF4, 0x8F, 0xBF, 0xBF}, 4, -1},        // U+10FFFF
        {{0xC0, 0x80}, 0, 1},                     // overlong
        {{0xC1, 0xBF}, 0, 1},
        {{0xE0, 0x9F, 0xBF}, 0, 1},               // overlong 3-byte
        {{0xE0, 0xA0, 0x80}, 3, -1},              // U+0800
        {{0xF0, 0x8F, 0xBF, 0xBF}, 0, 1},         // overlong 4-byte
        {{0xF0, 0x90, 0x80, 0x80}, 4, -1},        // U+10000
        {{0xF0, 0x9F, 0x98, 0x41}, 0, 3},
        {{0xF0, 0x9F, 0x41}, 0, 2},
        {{0xF0, 0x9F, 0x98}, 0, 0},
        {{0xF5, 0x80, 0x80, 0x80}, 0, 1},
        {{0xFF}, 0, 1},
        {{0x80}, 0, 1},                           // lone continuation byte
        {{0xC2}, 0, 0},
        {{0xC2, 0x7F}, 0, 1},
        {{0xDF, 0xBF}, 2, -1},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 0xE2, 0x82, 0xAC, 0xFF},
         20, 1},
    };
    for (const Case& c : cases) {
        auto got = actual(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(got, (::std::pair<usize, int>{c.valid_up_to, c.error_len})) << hex(c.bytes);
        EXPECT_EQ(bytewise_only(c.bytes.data(), c.bytes.size()), got) << hex(c.bytes);
    }
}

TEST(Utf8Validation, WidthTableMatchesTheWellFormedRows) {
    for (int b = 0; b < 256; ++b) {
        u8 want = 0;
        for (const Row& r : WELL_FORMED)
            if (b >= r.lo && b <= r.hi) want = r.lo == 0 ? 1 : 2 + r.further;
        EXPECT_EQ(UTF8_CHAR_WIDTH[b], want) << b;
    }
}

// Random byte strings built from ASCII runs, valid characters of every width (near the range
// ends too), truncated characters and random bytes.
class Generator {
public:
    explicit Generator(u64 seed) : state_(seed) {}
    // Half the strings hold only ASCII runs and whole characters (maybe cut at the end).
    const Bytes& next() {
        usize target = pick(0, 300);
        bool clean = pick(0, 1) == 0;
        Bytes& out = out_;
        out.clear();
        while (out.size() < target) {
            switch (pick(0, clean ? 5 : 9)) {
                case 0:
                case 1:
                case 2: {  // ASCII run, often long enough for the block skip
                    usize n = pick(1, 40);
                    for (usize k = 0; k < n; ++k) out.push_back(static_cast<u8>(pick(0x20, 0x7E)));
                    break;
                }
                case 3:
                case 4:
                case 5:
                    push_char(out, random_scalar(), 4);
                    break;
                case 6:
                    push_char(out, random_scalar(), pick(1, 3));  // truncated, maybe to nothing
                    break;
                case 7:
                    out.push_back(static_cast<u8>(pick(0, 255)));
                    break;
                case 8:
                    out.push_back(static_cast<u8>(pick(0x80, 0xFF)));
                    break;
                default: {  // a near-valid lead with random tail
                    out.push_back(static_cast<u8>(pick(0xC0, 0xF7)));
                    usize n = pick(0, 3);
                    for (usize k = 0; k < n; ++k) out.push_back(static_cast<u8>(pick(0x70, 0xC5)));
                }
            }
        }
        if (out.size() > target) out.resize(target);
        return out;
    }
    // xorshift64*: cheap enough to draw per byte; the slight modulo bias does not matter here.
    usize pick(usize lo, usize hi) {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return lo + static_cast<usize>((state_ * 0x2545F4914F6CDD1Dull) >> 32) % (hi - lo + 1);
    }

private:
    u32 random_scalar() {
        static constexpr u32 EDGES[] = {0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF, 0xFFFD};
        u32 v;
        switch (pick(0, 4)) {
            case 0:
                return EDGES[pick(0, 9)];
            case 1:
                v = static_cast<u32>(pick(0x80, 0x7FF));
                break;
            case 2:
                v = static_cast<u32>(pick(0x800, 0xFFFF));
                break;
            default:
                v = static_cast<u32>(pick(0x10000, 0x10FFFF));
        }
        return (v >= 0xD800 && v <= 0xDFFF) ? 0xFFFD : v;
    }
    static void push_char(Bytes& out, u32 c, usize keep) {
        u8 buf[4];
        usize n = kelp::core::char_::encode_utf8_raw(static_cast<char32_t>(c), buf);
        for (usize k = 0; k < n && k < keep; ++k) out.push_back(buf[k]);
    }
    u64 state_;
    Bytes out_ = Bytes(320);
};

// Lossy reference: valid runs kept, each invalid or cut-off sequence replaced by one U+FFFD.
struct RefChunk {
    usize valid_start, valid_end, broken_end;
};
void ref_chunks(const u8* p, usize n, ::std::vector<RefChunk>& out) {
    out.clear();
    usize start = 0, i = 0;
    while (i < n) {
        RefStep s = ref_step(p + i, n - i);
        if (s.valid) {
            i += s.len;
            continue;
        }
        usize bad = s.bad != 0 ? s.bad : n - i;
        out.push_back({start, i, i + bad});
        i += bad;
        start = i;
    }
    if (start < n || out.empty()) {
        if (n != 0) out.push_back({start, n, n});
    }
}

// Code points of valid UTF-8, decoded with the plain bit layout of each width.
::std::vector<char32_t> ref_decode(const u8* p, usize n) {
    ::std::vector<char32_t> out;
    for (usize i = 0; i < n;) {
        usize w = ref_step(p + i, n - i).len;
        u32 c = w == 1 ? p[i] : p[i] & (0xFFu >> (w + 1));
        for (usize k = 1; k < w; ++k) c = c << 6 | (p[i + k] & 0x3Fu);
        out.push_back(static_cast<char32_t>(c));
        i += w;
    }
    return out;
}

// Forward and backward decoding, offsets, the count and the UTF-16 round trip of valid text.
void check_decoding(const u8* p, usize n) {
    str s = str::from_utf8_unchecked(p, n);
    auto want = ref_decode(p, n);
    ::std::vector<char32_t> fwd, back;
    for (char32_t c : s.chars()) fwd.push_back(c);
    auto it = s.chars();
    while (auto c = it.next_back()) back.insert(back.begin(), *c);
    ASSERT_EQ(fwd, want);
    ASSERT_EQ(back, want);
    ASSERT_EQ(s.char_count(), want.size());
    usize expect_at = 0, k = 0;
    bool indices_ok = true;
    for (auto [at, c] : s.char_indices()) {
        indices_ok &= at == expect_at && c == want[k++];
        expect_at += kelp::core::char_::len_utf8(c);
    }
    ASSERT_TRUE(indices_ok);
    ::std::vector<u16> units;
    for (u16 u : s.encode_utf16()) units.push_back(u);
    auto back16 = String::from_utf16(units);
    ASSERT_TRUE(back16.is_ok());
    ASSERT_EQ(back16.value(), s);
}

TEST(Utf8Validation, MatchesByteWiseReferenceOnRandomInput) {
    Generator gen(12345);
    alignas(16) u8 buf[320 + 16];
    usize invalid = 0;
    ::std::vector<RefChunk> ref;
    for (int iter = 0; iter < 1000000; ++iter) {
        const Bytes& b = gen.next();
        usize align = static_cast<usize>(iter) % 16;
        u8* p = buf + align;
        if (!b.empty()) ::std::memcpy(p, b.data(), b.size());
        usize n = b.size();

        auto want = ref_validate(p, n);
        auto got = actual(p, n);
        ASSERT_EQ(got, want) << "offset " << align << ": " << hex(b);
        ASSERT_EQ(bytewise_only(p, n), want) << "offset " << align << ": " << hex(b);
        invalid += want.second != -1;
        if (want.second == -1) check_decoding(p, n);

        ref_chunks(p, n, ref);
        auto chunks = Utf8Lossy::from_bytes({p, n}).chunks();
        usize k = 0;
        bool same = true;
        while (auto c = chunks.next()) {
            if (k >= ref.size()) {
                same = false;
                break;
            }
            same &= c->valid.as_ptr() == p + ref[k].valid_start &&
                    c->valid.len() == ref[k].valid_end - ref[k].valid_start &&
                    c->broken.size() == ref[k].broken_end - ref[k].valid_end &&
                    (c->broken.empty() || c->broken.data() == p + ref[k].valid_end);
            ++k;
        }
        ASSERT_TRUE(same) << hex(b);
        ASSERT_EQ(k, ref.size()) << hex(b);
    }
    // The generator must exercise both outcomes substantially.
    EXPECT_GT(invalid, 400000u);
    EXPECT_LT(invalid, 800000u);
}

// The vector pre-passes prove 64-byte blocks in chunks of four and leave a flagged chunk to the
// byte-wise loop. Long valid texts (ASCII runs longer than a chunk, characters of every width
// across block edges) with one fault anywhere must give the reference's error through every
// kernel the processor runs.
TEST(Utf8Validation, EveryKernelFindsASingleFaultInLongText) {
    namespace vd = kelp::core::str::validations::detail;
    ::std::vector<vd::Kernel> kernels;
    for (vd::Kernel k : {vd::Kernel::Portable, vd::Kernel::Avx2, vd::Kernel::Avx512})
        if (vd::kernel_supported(k)) kernels.push_back(k);

    Generator gen(777);
    Bytes text;
    const u8* const samples[] = {reinterpret_cast<const u8*>("\xC3\xA9"), reinterpret_cast<const u8*>("\xE6\x97\xA5"),
                                 reinterpret_cast<const u8*>("\xF0\x9F\x98\x80"), reinterpret_cast<const u8*>("\xEF\xBF\xBF")};
    while (text.size() < 3000) {
        usize pick = gen.pick(0, 9);
        if (pick == 0) {
            usize n = gen.pick(200, 600);
            for (usize k = 0; k < n; ++k) text.push_back(static_cast<u8>(gen.pick(0x20, 0x7E)));
        } else if (pick < 4) {
            text.push_back(static_cast<u8>(gen.pick(0x20, 0x7E)));
        } else {
            const u8* c = samples[gen.pick(0, 3)];
            text.insert(text.end(), c, c + kelp::core::str::validations::utf8_char_width(c[0]));
        }
    }
    ASSERT_EQ(ref_validate(text.data(), text.size()).second, -1);
    for (vd::Kernel k : kernels) {
        auto r = vd::run_utf8_validation_with(k, text.data(), text.size());
        EXPECT_TRUE(r.is_ok()) << static_cast<int>(k);
    }

    Bytes bad;
    for (int trial = 0; trial < 3000; ++trial) {
        bad = text;
        usize at = gen.pick(0, bad.size() - 1);
        switch (gen.pick(0, 3)) {
            case 0:  // a byte that cannot start or continue this way
                bad[at] = static_cast<u8>(gen.pick(0x80, 0xFF));
                break;
            case 1:  // ASCII in place of a continuation byte, or a harmless change
                bad[at] = static_cast<u8>(gen.pick(0x20, 0x7E));
                break;
            case 2:  // a lead byte whose sequence the text does not complete
                bad[at] = static_cast<u8>(gen.pick(0xC2, 0xF4));
                break;
            default:  // cut off, maybe inside a character
                bad.resize(at);
        }
        auto want = ref_validate(bad.data(), bad.size());
        for (vd::Kernel k : kernels) {
            auto got = outcome(vd::run_utf8_validation_with(k, bad.data(), bad.size()), bad.size());
            ASSERT_EQ(got, want) << "kernel " << static_cast<int>(k) << ", trial " << trial << ", at " << at;
        }
    }
}

// The compile-time check of literals (and format strings) skips ASCII four bytes at a time before
// decoding: a sequence placed at any offset of an ASCII text, valid or not, must get the answer of
// the run-time validator.
TEST(Utf8Validation, LiteralCheckAgreesWithTheValidatorAtEveryOffset) {
    const char* const sequences[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF", "\x80", "\xC3",
                                     "\xE2\x82", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
    for (const char* seq : sequences) {
        usize w = ::std::strlen(seq);
        for (usize len = w; len <= 14; ++len) {
            for (usize at = 0; at + w <= len; ++at) {
                ::std::string text(len, 'a');
                text.replace(at, w, seq);
                bool want = ref_validate(reinterpret_cast<const u8*>(text.data()), len).second == -1;
                EXPECT_EQ(kelp::core::str::detail::literal_is_utf8(text.data(), len), want)
                    << "sequence of " << w << " bytes at " << at << " in " << len;
            }
        }
    }
}

TEST(Utf8Lossy, ChunksOfBrokenInput) {
    const u8 bytes[] = {0x61, 0xF0, 0x9F, 0x41, 0x62};
    auto chunks = Utf8Lossy::from_bytes(bytes).chunks();
    auto c1 = chunks.next();
    ASSERT_TRUE(c1.is_some());
    EXPECT_EQ(c1->valid, str("a"));
    EXPECT_EQ(Bytes(c1->broken.begin(), c1->broken.end()), (Bytes{0xF0, 0x9F}));
    auto c2 = chunks.next();
    ASSERT_TRUE(c2.is_some());
    EXPECT_EQ(c2->valid, str("Ab"));
    EXPECT_TRUE(c2->broken.empty());
    EXPECT_TRUE(chunks.next().is_none());

    EXPECT_TRUE(Utf8Lossy::from_str("").chunks().next().is_none());
    int n = 0;
    for (auto& c : Utf8Lossy::from_str("h\u00e9").chunks()) {
        EXPECT_EQ(c.valid, str("h\u00e9"));
        ++n;
    }
    EXPECT_EQ(n, 1);
}

}  // namespace

namespace {

using kelp::core::char_::DecodeUtf16Error;

str view(const String& s) { return s.as_str(); }

TEST(Utf8Formatting, ErrorTexts) {
    const u8 bad[] = {0x61, 0xC3, 0x28};
    const u8 cut[] = {0x61, 0xE2, 0x82};
    auto e1 = from_utf8(bad).unwrap_err();
    auto e2 = from_utf8(cut).unwrap_err();
    EXPECT_EQ(view(KELP_FORMAT("{}", e1)), str("invalid utf-8 sequence of 1 bytes from index 1"));
    EXPECT_EQ(view(KELP_FORMAT("{}", e2)), str("incomplete utf-8 byte sequence from index 1"));
    EXPECT_EQ(view(KELP_FORMAT("{:?}", e1)), str("Utf8Error { valid_up_to: 1, error_len: Some(1) }"));
    EXPECT_EQ(view(KELP_FORMAT("{:?}", e2)), str("Utf8Error { valid_up_to: 1, error_len: None }"));
    EXPECT_EQ(kelp::Utf8Error::description(), str("invalid utf-8: corrupt contents"));

    auto d = DecodeUtf16Error(0xD834);
    EXPECT_EQ(view(KELP_FORMAT("{}", d)), str("unpaired surrogate found: d834"));
    EXPECT_EQ(view(KELP_FORMAT("{:?}", d)), str("DecodeUtf16Error { code: 55348 }"));
    auto c = kelp::core::char_::try_from_u32(0x110000).unwrap_err();
    EXPECT_EQ(view(KELP_FORMAT("[{:>42}]", c)), str("[ converted integer out of range for `char`]"));
    EXPECT_EQ(view(KELP_FORMAT("{:?}", c)), str("CharTryFromError(())"));
}

TEST(Utf8Formatting, LossyDisplayAndDebug) {
    const u8 broken[] = {0x61, 0xF0, 0x9F, 0x41, 0x62};
    auto lossy = Utf8Lossy::from_bytes(broken);
    EXPECT_EQ(view(KELP_FORMAT("{}", lossy)), str("a\uFFFDAb"));
    EXPECT_EQ(view(KELP_FORMAT("{:?}", lossy)), str("\"a\\xf0\\x9fAb\""));
    // Width and precision only apply to input that is entirely valid.
    EXPECT_EQ(view(KELP_FORMAT("[{:>6}]", lossy)), str("[a\uFFFDAb]"));
    EXPECT_EQ(view(KELP_FORMAT("[{:>6.2}]", Utf8Lossy::from_str("h\u00e9llo"))), str("[    h\u00e9]"));
    EXPECT_EQ(view(KELP_FORMAT("[{:*^4}]", Utf8Lossy::from_str(""))), str("[****]"));
    EXPECT_EQ(view(KELP_FORMAT("{:?}", Utf8Lossy::from_str(""))), str("\"\""));
    // Escapes inside valid runs; a trailing cut-off sequence is one broken chunk.
    const u8 mixed[] = {'t', '\t', '"', '\'', '\\', 0xCC, 0x81, 0xE2, 0x82};
    EXPECT_EQ(view(KELP_FORMAT("{:?}", Utf8Lossy::from_bytes(mixed))), str("\"t\\t\\\"\\'\\\\\\u{301}\\xe2\\x82\""));
    EXPECT_EQ(view(KELP_FORMAT("{}", Utf8Lossy::from_bytes(mixed))), str("t\t\"'\\\u0301\uFFFD"));
}

}  // namespace
