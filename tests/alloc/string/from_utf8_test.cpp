/*
 * Checks how strings are made from UTF-8 and UTF-16 input, by strict constructors that return an
 * error and by lossy ones that put U+FFFD in place of broken parts. Strict UTF-8 conversion takes
 * over the byte buffer on success and gives the bytes back on failure. The lossy form borrows
 * input that is already valid and builds a new string only when something must be replaced. The
 * remaining tests fix the exact text of the errors.
 */
#include <vector>

#include "support/support.h"

using namespace kelp::prelude;

namespace {

Vec<u8> bytes(::std::initializer_list<u8> b) {
    Vec<u8> v;
    for (u8 x : b) v.push(x);
    return v;
}

TEST(StringFromUtf8, ValidBytesAreAdoptedAndInvalidOnesGivenBack) {
    Vec<u8> ok = bytes({0x68, 0xC3, 0xA9});
    const u8* data = ok.as_ptr();
    auto s = String::from_utf8(::std::move(ok));
    ASSERT_TRUE(s.is_ok());
    EXPECT_EQ(s.value(), str("h\u00e9"));
    EXPECT_EQ(s.value().as_ptr(), data);  // no copy

    // 0xE2 starts a three-byte sequence, but the input ends after two of them. The valid part is
    // one byte long, and error_len is None because more input could still complete the character.
    auto e = String::from_utf8(bytes({0x61, 0xE2, 0x82}));
    ASSERT_TRUE(e.is_err());
    EXPECT_EQ(e.error().utf8_error().valid_up_to(), 1u);
    EXPECT_TRUE(e.error().utf8_error().error_len().is_none());
    EXPECT_EQ(e.error().as_bytes().size(), 3u);
    Vec<u8> back = ::std::move(e).unwrap_err().into_bytes();
    EXPECT_EQ(back.len(), 3u);
    EXPECT_EQ(back[2], 0x82);
}

TEST(StringFromUtf8Lossy, BorrowsValidInputAndReplacesBrokenSequences) {
    struct Case {
        ::std::vector<u8> in;
        str out;
        bool borrowed;
    };
    // One replacement stands for a broken sequence as far as it was valid: F0 9F before 41 gives
    // one. C0 can never start a character, and A0 may not follow ED, so in those rows each byte is
    // replaced on its own.
    const Case cases[] = {
        {{}, "", true},
        {{0x68, 0xC3, 0xA9}, "h\u00e9", true},
        {{0xFF}, "\uFFFD", false},
        {{0x61, 0xF0, 0x9F, 0x41, 0x62}, "a\uFFFDAb", false},
        {{0xF0, 0x9F, 0x98}, "\uFFFD", false},                    // cut off at the end
        {{0xC0, 0x80, 0x61}, "\uFFFD\uFFFDa", false},             // each byte of an overlong form
        {{0xED, 0xA0, 0x80}, "\uFFFD\uFFFD\uFFFD", false},        // encoded surrogate
        {{0xE2, 0x82, 0xE2, 0x82, 0xAC}, "\uFFFD\u20AC", false},
    };
    for (const Case& c : cases) {
        auto cow = String::from_utf8_lossy(c.in);
        EXPECT_EQ(cow.get(), c.out) << ::testing::PrintToString(c.in);
        EXPECT_EQ(cow.is_borrowed(), c.borrowed) << ::testing::PrintToString(c.in);
        // An empty vector need not have a meaningful data pointer, so the address is compared only
        // when there are bytes.
        if (c.borrowed && !c.in.empty()) {
            EXPECT_EQ(cow.get().as_ptr(), c.in.data());
        }
    }
    // One allocation at the input length when the replacements fit in it.
    const u8 broken[] = {0xF0, 0x9F, 0x98, 0x41, 0x62};
    auto cow = String::from_utf8_lossy(broken);
    String owned = ::std::move(cow).into_owned();
    EXPECT_EQ(owned, str("\uFFFDAb"));
    // The three broken bytes become one U+FFFD, itself three bytes long, so five bytes in give
    // five bytes out.
    EXPECT_EQ(owned.capacity(), 5u);
}

TEST(Cow, CopyOnWrite) {
    auto c = Cow<str>::borrowed("abc");
    EXPECT_TRUE(c.is_borrowed());
    auto copy = c.clone();
    // The first write makes c copy the borrowed text into a string of its own, so the clone taken
    // earlier still reads abc.
    c.to_mut().push_str("d");
    EXPECT_TRUE(c.is_owned());
    EXPECT_EQ(c.get(), str("abcd"));
    EXPECT_EQ(copy, str("abc"));
    EXPECT_EQ(::std::move(copy).into_owned(), str("abc"));
}

TEST(StringFromUtf16, DecodesOrRejectsLoneSurrogates) {
    // A surrogate pair: 0x10000 + 0x34 * 0x400 + 0x11E = 0x1D11E.
    const u16 clef[] = {0xD834, 0xDD1E};
    auto s = String::from_utf16(clef);
    ASSERT_TRUE(s.is_ok());
    EXPECT_EQ(s.value(), str("\U0001D11E"));
    // A high surrogate alone, a low one alone, a high one followed by a letter, and a low one
    // after a letter.
    const ::std::vector<u16> bad[] = {{0xD834}, {0xDD1E}, {0xD834, 0x0041}, {0x61, 0xDFFF}};
    for (const auto& u : bad) EXPECT_TRUE(String::from_utf16(u).is_err()) << ::testing::PrintToString(u);
    // The A after the unpaired surrogate is kept and not swallowed with it.
    EXPECT_EQ(String::from_utf16_lossy(::std::vector<u16>{0xD834, 0x0041, 0xDD1E}), str("\uFFFDA\uFFFD"));
    EXPECT_EQ(kelp::FromUtf16Error::description(), str("invalid utf-16"));
    EXPECT_EQ(kelp::FromUtf8Error::description(), str("invalid utf-8"));
}

}  // namespace

namespace {

TEST(StringFromUtf8, ErrorForms) {
    auto e = String::from_utf8(bytes({0x61, 0xE2, 0x82})).unwrap_err();
    EXPECT_EQ(KELP_FORMAT("{}", e), str("incomplete utf-8 byte sequence from index 1"));
    // The debug form prints the bytes in decimal: 0x61, 0xE2 and 0x82 are 97, 226 and 130.
    EXPECT_EQ(KELP_FORMAT("{:?}", e),
              str("FromUtf8Error { bytes: [97, 226, 130], error: Utf8Error { valid_up_to: 1, error_len: None } }"));
    const u16 lone[] = {0xD800};
    auto e16 = String::from_utf16(lone).unwrap_err();
    EXPECT_EQ(KELP_FORMAT("{}", e16), str("invalid utf-16: lone surrogate found"));
    EXPECT_EQ(KELP_FORMAT("{:?}", e16), str("FromUtf16Error(())"));
    // Through `unwrap`, the debug form names the error.
    EXPECT_PANIC(String::from_utf8(bytes({0xFF})).unwrap(),
                 "called `Result::unwrap()` on an `Err` value: FromUtf8Error { bytes: [255], error: Utf8Error { "
                 "valid_up_to: 0, error_len: Some(1) } }");
    const u8 ff[] = {0xFF};
    EXPECT_EQ(KELP_FORMAT("<{}>", String::from_utf8_lossy(ff)), str("<\uFFFD>"));
}

}  // namespace

namespace {

TEST(StringFromUtf8, PrettyDebugForm) {
    auto e = String::from_utf8(bytes({0x61, 0xFF})).unwrap_err();
    // 0xFF cannot start a character, so error_len is Some(1) here. Each nesting level adds four
    // spaces, and the last item of each level also ends in a comma.
    EXPECT_EQ(KELP_FORMAT("{:#?}", e), str("FromUtf8Error {\n    bytes: [\n        97,\n        255,\n    ],\n    error: Utf8Error {\n"
                                          "        valid_up_to: 1,\n        error_len: Some(\n            1,\n        ),\n    },\n}"));
}

}  // namespace
