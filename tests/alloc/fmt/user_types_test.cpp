// Formatting from a user's point of view: types that format themselves with members, declared
// outside the library's namespaces (where `std` is the C++ library and `str` is not a module),
// and C++ text.
#include <string>
#include <string_view>

#include "support/support.h"

using namespace kelp::prelude;

namespace shapes {
struct Point {
    int x, y;
    ::std::string label;
    auto fmt(Formatter& f) const { return KELP_WRITE(f, "{}({}, {})", label, x, y); }
    auto fmt_debug(Formatter& f) const { return f.debug_struct("Point").field("x", x).field("y", y).finish(); }
};
// Only a debug form.
struct Id {
    u32 n;
    kelp::core::fmt::Result fmt_debug(Formatter& f) const { return KELP_WRITE(f, "#{}", n); }
};
}  // namespace shapes

namespace {

TEST(UserTypes, MembersGiveTheDisplayAndDebugForms) {
    shapes::Point p{1, -2, "p"};
    EXPECT_EQ(KELP_FORMAT("{} {:?}", p, p), str("p(1, -2) Point { x: 1, y: -2 }"));
    EXPECT_EQ(KELP_FORMAT("{:#?}", p), str("Point {\n    x: 1,\n    y: -2,\n}"));
    EXPECT_EQ(KELP_FORMAT("{:?}", Some(shapes::Id{7})), str("Some(#7)"));
    static_assert(!kelp::core::fmt::Implements<kelp::core::fmt::Display, shapes::Id>);
    // Usable wherever a debug form is needed.
    using R = Result<int, shapes::Id>;
    EXPECT_PANIC((void)R(Err(shapes::Id{3})).unwrap(), "called `Result::unwrap()` on an `Err` value: #3");
}

TEST(CxxText, StringsViewsAndCStringsFormatAsText) {
    const ::std::string s = "grüße";
    const ::std::string_view v = "a\"b";
    const char* c = "tab\there";
    char* mut = const_cast<char*>("mut");
    const char* null = nullptr;
    struct Case {
        String got;
        const char* expected;
    } const cases[] = {
        {KELP_FORMAT("{}|{:?}", s, s), "grüße|\"grüße\""},
        {KELP_FORMAT("{}|{:?}", v, v), "a\"b|\"a\\\"b\""},
        {KELP_FORMAT("{}|{:?}", c, c), "tab\there|\"tab\\there\""},
        {KELP_FORMAT("{}|{:?}", mut, mut), "mut|\"mut\""},
        {KELP_FORMAT("[{:>7}|{:<4.2}|{:^7}]", s, v, c), "[  grüße|a\"  |tab\there]"},
        {KELP_FORMAT("{}|{:?}", null, null), "(null)|(null)"},
    };
    for (const Case& k : cases) EXPECT_EQ(k.got, str::from_c_str(k.expected)) << k.expected;
}

// Bytes that are not UTF-8 become U+FFFD, one per broken sequence, so the output stays UTF-8;
// width and precision count the replacement as one character.
TEST(CxxText, InvalidBytesShowAsReplacementCharacters) {
    const ::std::string bad("a\xFF" "b\xE2\x82", 5);
    const char raw[] = "x\xC0y";
    struct Case {
        String got;
        const char* expected;
    } const cases[] = {
        {KELP_FORMAT("{}", bad), "a\uFFFDb\uFFFD"},
        {KELP_FORMAT("{:?}", bad), "\"a\uFFFDb\uFFFD\""},
        {KELP_FORMAT("{}", bad.c_str()), "a\uFFFDb\uFFFD"},
        {KELP_FORMAT("{}|{:?}", raw, raw), "x\uFFFDy|\"x\uFFFDy\""},
        {KELP_FORMAT("[{:-^8}]", bad), "[--a\uFFFDb\uFFFD--]"},
        {KELP_FORMAT("[{:.2}]", bad), "[a\uFFFD]"},
        {KELP_FORMAT("[{:>4.3}]", bad), "[ a\uFFFDb]"},
    };
    for (const Case& k : cases) EXPECT_EQ(k.got, str::from_c_str(k.expected)) << k.expected;
}

}  // namespace
