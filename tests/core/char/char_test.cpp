/*
 * Checks the conversions between numbers, characters, UTF-8 and UTF-16. One test walks the whole
 * code space and sends each valid character through both encodings and back. The UTF-16 tests turn
 * decoder output into plain numbers with decode, then compare it with a hand-written table and
 * with a rule computed in the test itself. The remaining ones cover error text and the panics for
 * buffers that are too small.
 */
#include <vector>

#include "support/support.h"

using namespace kelp::prelude;
namespace ch = kelp::core::char_;

namespace {

// Every u32 up to past the end of the code space: the scalar check, both encodings and the
// decoding back of each.
TEST(Char, EveryCodePointEncodesAndDecodesBack) {
    for (u32 v = 0; v < 0x110100; ++v) {
        // Surrogates, 0xD800 to 0xDFFF, are not characters, nor is anything above 0x10FFFF. The
        // loop runs 256 values past that limit to see them refused.
        bool scalar = v < 0xD800 || (v > 0xDFFF && v <= 0x10FFFF);
        ASSERT_EQ(ch::from_u32(v).is_some(), scalar) << v;
        ASSERT_EQ(ch::try_from_u32(v).is_ok(), scalar) << v;
        if (!scalar) continue;
        char32_t c = static_cast<char32_t>(v);
        u8 buf[4];
        str s = ch::encode_utf8(c, buf);
        ASSERT_EQ(s.len(), ch::len_utf8(c));
        ASSERT_EQ(s.len(), v < 0x80 ? 1u : v < 0x800 ? 2u : v < 0x10000 ? 3u : 4u);
        ASSERT_TRUE(kelp::core::str::converts::from_utf8(s.as_bytes()).is_ok()) << v;
        auto it = s.chars();
        ASSERT_EQ(it.next(), Some(c));
        ASSERT_TRUE(it.next().is_none());
        // Decodes from the back as well, which has to find the start of a multi-byte sequence from
        // its last byte.
        ASSERT_EQ(s.chars().next_back(), Some(c));

        u16 units[2];
        auto u = ch::encode_utf16(c, units);
        ASSERT_EQ(u.size(), ch::len_utf16(c));
        auto d = ch::decode_utf16(::std::span<const u16>(u.data(), u.size()));
        auto first = d.next();
        // The order matters: the item is looked into only once it is known to exist, and its value
        // only once it is known not to be an error.
        ASSERT_TRUE(first.is_some() && first->is_ok() && first->value() == c) << v;
        ASSERT_TRUE(d.next().is_none());
    }
}

TEST(Char, TryFromErrorText) {
    auto r = ch::try_from_u32(0xD800);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(decltype(r)::error_type::description(), str("converted integer out of range for `char`"));
    EXPECT_EQ(ch::try_from_u32(0x110000).is_err(), true);
}

// Items of decode_utf16 as numbers: the character, or -(unit) for an error.
::std::vector<long> decode(::std::vector<u16> units) {
    ::std::vector<long> out;
    // The sign can carry the error because an unpaired surrogate is never 0, so no error is
    // mistaken for a character.
    for (auto& item : ch::decode_utf16(::std::span<const u16>(units)))
        out.push_back(item.is_ok() ? static_cast<long>(item.value()) : -static_cast<long>(item.error().unpaired_surrogate()));
    return out;
}

TEST(DecodeUtf16, SurrogateBoundariesAndLookAhead) {
    struct Case {
        ::std::vector<u16> units;
        ::std::vector<long> items;
    };
    const Case cases[] = {
        {{}, {}},
        {{0xD834, 0xDD1E}, {0x1D11E}},
        {{0xD834}, {-0xD834}},                       // leading surrogate at the end
        {{0xDD1E}, {-0xDD1E}},                       // trailing surrogate first
        {{0xD834, 0x0041}, {-0xD834, 0x41}},         // the non-trailing unit is kept and decoded
        {{0xD834, 0xD834, 0xDD1E}, {-0xD834, 0x1D11E}},
        {{0xD7FF, 0xE000, 0xFFFF}, {0xD7FF, 0xE000, 0xFFFF}},
        {{0xD800, 0xDC00}, {0x10000}},
        {{0xDBFF, 0xDFFF}, {0x10FFFF}},
        {{0xDBFF, 0xE000}, {-0xDBFF, 0xE000}},
        {{0xD800, 0xDBFF}, {-0xD800, -0xDBFF}},
        {{0xDC00, 0xD800}, {-0xDC00, -0xD800}},
        {{0xDFFF, 0x61}, {-0xDFFF, 0x61}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.units), c.items) << ::testing::PrintToString(c.units);
}

// Every pair of units around the surrogate block's edges, checked against the decoding rule.
TEST(DecodeUtf16, EveryPairAcrossTheSurrogateEdges) {
    // Values on both sides of each boundary: ordinary to leading, leading to trailing, and
    // trailing back to ordinary.
    const u16 edges[] = {0x0000, 0x0041, 0xD7FF, 0xD800, 0xD801, 0xDBFE, 0xDBFF, 0xDC00, 0xDC01, 0xDFFE, 0xDFFF, 0xE000, 0xFFFF};
    auto lead = [](u16 u) { return u >= 0xD800 && u <= 0xDBFF; };
    auto trail = [](u16 u) { return u >= 0xDC00 && u <= 0xDFFF; };
    for (u16 a : edges) {
        for (u16 b : edges) {
            ::std::vector<long> want;
            if (lead(a) && trail(b)) {
                // Each half supplies 10 bits above 0x10000. For 0xD801 and 0xDFFF that is 0x10000
                // + 0x400 + 0x3FF = 0x107FF.
                want.push_back(0x10000 + ((a - 0xD800L) << 10) + (b - 0xDC00L));
            } else {
                // Without a proper pair each unit stands alone, so a bad first unit must not
                // swallow the second.
                for (u16 u : {a, b}) want.push_back(lead(u) || trail(u) ? -long{u} : long{u});
            }
            EXPECT_EQ(decode({a, b}), want) << ::std::hex << a << " " << b;
            u16 pair[2] = {a, b};
            // One item means the two units joined into a character. With two items, a negative one
            // is an unpaired surrogate and the whole conversion must fail.
            EXPECT_EQ(String::from_utf16(pair).is_ok(), want.size() == 1 || (want[0] >= 0 && want[1] >= 0));
        }
    }
}

TEST(Char, EncodeIntoShortBufferPanics) {
    u8 buf[2];
    EXPECT_PANIC(ch::encode_utf8(U'\u20AC', buf), "encode_utf8: need 3 bytes to encode U+20AC, but the buffer has 2");
    u16 units[1];
    EXPECT_PANIC(ch::encode_utf16(U'\U0001F600', units),
                 "encode_utf16: need 2 units to encode U+1F600, but the buffer has 1");
}

}  // namespace
