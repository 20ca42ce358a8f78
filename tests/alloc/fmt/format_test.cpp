/*
 * Exercises formatting into owned strings, from padding and capacity to writing through a sink,
 * and then the panic messages built with the same machinery. Failing supplies a Display that
 * reports an error, which is how the tests reach the path where formatting itself fails. Messages
 * are compared in full, so a change of wording in the library breaks these tests.
 */
#include "support/support.h"

using namespace kelp::prelude;
namespace kfmt = kelp::core::fmt;

namespace {
struct Failing {};
}  // namespace

template <>
struct kelp::core::fmt::Display<Failing> {
    static Result fmt(const Failing&, Formatter&) { return Err(Error{}); }
};

namespace {

TEST(Format, BuildsStrings) {
    // Precision cuts before width pads: {:>3.1} turns xyz into x and then adds two spaces.
    // Centring ab in 7 leaves 5 spaces, and the odd one goes to the right.
    EXPECT_EQ(KELP_FORMAT("[{:^7}|{:<4}|{:>3.1}]", "ab", true, "xyz"), str("[  ab   |true|  x]"));
    // Width counts characters, not bytes: é is two bytes in UTF-8 but still gets 9 - 1 = 8 dashes,
    // four on each side.
    EXPECT_EQ(KELP_FORMAT("{:-^9}", "é"), str("----é----"));
    String s = String::from("owned");
    EXPECT_EQ(KELP_FORMAT("{}|{:?}|{:>7}", s, s, s), str("owned|\"owned\"|  owned"));
    EXPECT_EQ(KELP_FORMAT(""), str(""));
}

TEST(Format, ReservesTheEstimatedCapacity) {
    String two = KELP_FORMAT("ab{{cd");
    EXPECT_EQ(two.capacity(), 5u);
    String lit = KELP_FORMAT("hello");
    EXPECT_EQ(lit.capacity(), 5u);
    String none = KELP_FORMAT("{}", 1);
    EXPECT_EQ(none, str("1"));
    const str pieces[] = {"ab", "cde"};
    String joined = kelp::alloc::fmt::format(kfmt::Arguments::new_plain({pieces, 2}, {}));
    EXPECT_EQ(joined, str("ab"));  // at most one piece after the (absent) arguments
    // The capacity sums both pieces, 2 + 3 = 5, although only the first one was written.
    EXPECT_EQ(joined.capacity(), 5u);
    String doubled = KELP_FORMAT("abc{}", 1);
    // With an argument present the literal length is doubled, 3 to 6, which leaves room for abc1
    // without growing.
    EXPECT_EQ(doubled.capacity(), 6u);
}

TEST(Format, StringIsASink) {
    String s = String::from("n=");
    EXPECT_TRUE(KELP_WRITE(s, "{}{}", 4, U'€').is_ok());
    kelp::alloc::fmt::StringWriter w(s);
    // Writes through the base reference land in s, after the text already there.
    kfmt::Write& sink = w;
    EXPECT_TRUE(sink.write_char(U'😀').is_ok());
    EXPECT_TRUE(KELP_WRITE(sink, "|{:>3}", "x").is_ok());
    EXPECT_EQ(s, str("n=4€😀|  x"));
}

TEST(Format, FormattingErrorPanics) {
    // KELP_FORMAT yields a string and has no way to return the Err, so it panics.
    EXPECT_PANIC((void)KELP_FORMAT("a{}", Failing{}), "a formatting trait implementation returned an error: Error");
}

TEST(Format, PanicMacrosFormatTheirMessages) {
    EXPECT_PANIC(KELP_PANIC("boom {} {:?}", 42, "x"), "boom 42 \"x\"");
    EXPECT_PANIC(KELP_PANIC("plain"), "plain");
    int three = 3;
    EXPECT_PANIC(KELP_ASSERT(three == 4), "assertion failed: three == 4");
    // A custom message replaces the quoted condition, whereas KELP_ASSERT_EQ appends it after the
    // two values.
    EXPECT_PANIC(KELP_ASSERT(three == 4, "three is {}", three), "three is 3");
    EXPECT_PANIC(KELP_ASSERT_EQ(three, 4), "assertion failed: `(left == right)`\n  left: `3`,\n right: `4`");
    EXPECT_PANIC(KELP_ASSERT_EQ(str("a"), str("b"), "ctx {}", 1),
                 "assertion failed: `(left == right)`\n  left: `\"a\"`,\n right: `\"b\"`: ctx 1");
    EXPECT_PANIC(KELP_UNREACHABLE(), "internal error: entered unreachable code");
    EXPECT_PANIC(KELP_UNREACHABLE("state {}", 9), "internal error: entered unreachable code: state 9");
}

TEST(Format, UnwrapShowsTheErrorsDebugForm) {
    Result<int, kfmt::Error> r = Err(kfmt::Error{});
    EXPECT_PANIC((void)::std::move(r).unwrap(), "called `Result::unwrap()` on an `Err` value: Error");
    Result<int, str> s = Err(str("bad"));
    EXPECT_PANIC((void)::std::move(s).expect("context"), "context: \"bad\"");
}

TEST(Format, AssertionsPassQuietly) {
    KELP_ASSERT(1 + 1 == 2);
    KELP_ASSERT_EQ(String::from("a"), str("a"));
}

}  // namespace
