/*
 * Checks byte-offset slicing of UTF-8 strings: which offsets may be cut, and what the panic says
 * when one may not. The valid cases come first, then a helper that moves a cut back to a character
 * boundary, then panics. The panic tests match whole messages, so a change of wording breaks them.
 * The last test links the two halves, since the text quoted in a long message is also cut at a
 * boundary.
 */
#include <string>

#include "support/support.h"

using namespace kelp::prelude;
using kelp::core::str::validations::truncate_to_char_boundary;

namespace {

TEST(StrSlice, ByteRangesOnBoundaries) {
    str s = "h\u00e9llo";  // é is bytes 1..3
    EXPECT_EQ(s.slice(0, 1), str("h"));
    EXPECT_EQ(s.slice(1, 3), str("\u00e9"));
    EXPECT_EQ(s.slice(3, 6), str("llo"));
    EXPECT_EQ(s.slice(6, 6), str(""));
    EXPECT_EQ(s.slice_from(1), str("\u00e9llo"));
    EXPECT_EQ(s.slice_to(3), str("h\u00e9"));
    // Offset 6, the length, counts as a boundary, while 7 lies past the end and gives false
    // instead of a panic.
    const bool boundaries[] = {true, true, false, true, true, true, true, false};
    for (usize i = 0; i < 8; ++i) EXPECT_EQ(s.is_char_boundary(i), boundaries[i]) << i;
}

TEST(StrSlice, TruncateToCharBoundary) {
    str s = "a\u20ACb";  // € is bytes 1..4
    struct Case {
        usize max;
        bool truncated;
        str prefix;
    };
    // A limit at or above the 5-byte length leaves the text whole; 3 and 2 fall inside the euro
    // sign and back off to 1.
    const Case cases[] = {{9, false, s}, {5, false, s}, {4, true, "a\u20AC"}, {3, true, "a"}, {2, true, "a"}, {1, true, "a"}, {0, true, ""}};
    for (const Case& c : cases) {
        auto [t, p] = truncate_to_char_boundary(s, c.max);
        EXPECT_EQ(t, c.truncated) << c.max;
        EXPECT_EQ(p, c.prefix) << c.max;
    }
}

TEST(StrSlice, PanicMessages) {
    str s = "h\u00e9llo";
    EXPECT_PANIC(s.slice(0, 2), "byte index 2 is not a char boundary; it is inside '\u00e9' (bytes 1..3) of `h\u00e9llo`");
    EXPECT_PANIC(s.slice(2, 6), "byte index 2 is not a char boundary; it is inside '\u00e9' (bytes 1..3) of `h\u00e9llo`");
    // The order check comes before the boundary check.
    EXPECT_PANIC(s.slice(2, 1), "begin <= end (2 <= 1) when slicing `h\u00e9llo`");
    // With both ends out of range, the message names the begin index.
    EXPECT_PANIC(s.slice(7, 9), "byte index 7 is out of bounds of `h\u00e9llo`");
    EXPECT_PANIC(s.slice(1, 9), "byte index 9 is out of bounds of `h\u00e9llo`");
    EXPECT_PANIC(s.slice_from(2), "byte index 2 is not a char boundary; it is inside '\u00e9' (bytes 1..3) of `h\u00e9llo`");
    EXPECT_PANIC(s.slice_to(7), "byte index 7 is out of bounds of `h\u00e9llo`");
    // A combining mark shows in its escaped debug form.
    str accent = "e\u0301";
    EXPECT_PANIC(accent.slice(0, 2), "byte index 2 is not a char boundary; it is inside '\\u{301}' (bytes 1..3) of `e\u0301`");
}

TEST(StrSlice, PanicIsReportedAtTheCallersLine) {
    kelp_test::QuietPanics quiet;
    str s = "h\u00e9llo";
    // Must stay directly above the call, because the expected line is computed as the next one.
    int line = __LINE__ + 1;
    auto r = kelp::std::panic::catch_unwind([&] { (void)s.slice(0, 2); });
    EXPECT_TRUE(r.is_err());
    // The closing colon stops a line number from matching as the prefix of a longer one.
    EXPECT_THAT(kelp_test::QuietPanics::last_location(), ::testing::HasSubstr("slice_test.cpp:" + ::std::to_string(line) + ":"));
}

TEST(StrSlice, LongTextIsShownCutAt256Bytes) {
    static const ::std::string text(300, 'x');
    str s = str::from_utf8_unchecked(text.data(), text.size());
    EXPECT_PANIC(s.slice(0, 400), "byte index 400 is out of bounds of `" + ::std::string(256, 'x') + "`[...]");
    // The cut backs off to a character boundary: a 2-byte character straddles byte 256.
    static const ::std::string mixed = ::std::string(255, 'y') + "\u00e9" + ::std::string(44, 'y');
    str m = str::from_utf8_unchecked(mixed.data(), mixed.size());
    EXPECT_PANIC(m.slice(0, 256), "byte index 256 is not a char boundary; it is inside '\u00e9' (bytes 255..257) of `" +
                                     ::std::string(255, 'y') + "`[...]");
}

}  // namespace
