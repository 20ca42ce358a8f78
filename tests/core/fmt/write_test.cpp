/*
 * Tests how a format string is parsed into literal pieces, placeholders and arguments, and how the
 * write engine walks them. Some tests build the pieces and specs by hand, which reaches
 * combinations that a format string would not produce, such as surplus pieces. Others go through
 * KELP_FORMAT_ARGS and so cover the parser as well. Probe prints the options its formatter
 * received, and Failing returns an error, which lets the tests see inside the walk. The final test
 * checks the parser's verdict on malformed strings during compilation.
 */
#include "core/fmt/fmt_support.h"

using namespace kelp::prelude;
namespace kfmt = kelp::core::fmt;
using fmt_test::run;
using fmt_test::Sink;

namespace {

// Writes "<w,p,flags>" describing the options it was called with.
struct Probe {};

}  // namespace

// The specialisation has to be declared for the library's own template, so the unnamed namespace
// is closed before it and opened again further down.
template <>
struct kelp::core::fmt::Display<Probe> {
    static Result fmt(const Probe&, Formatter& f) {
        // Maps an absent count to -1, which keeps it apart from an explicit 0, as in the precision
        // of {:.0}.
        auto n = [](Option<usize> o) { return o ? static_cast<long long>(*o) : -1LL; };
        // The values are written through the same formatter with plain placeholders, so the
        // probe's own width and fill must not affect them. An absent alignment prints as 3; left,
        // right and centre print as 0, 1 and 2. The fill uses debug form and therefore appears in
        // quotes.
        return KELP_WRITE(f, "<{},{},{},{:?},{}>", n(f.width()), n(f.precision()), f.flags(),
                          f.fill(), f.align() ? static_cast<int>(*f.align()) : 3);
    }
};
// Inheriting the display form lets the probe be used with {:?}, {:x?} and {:X?}, where the flags
// are what matters.
template <>
struct kelp::core::fmt::Debug<Probe> : Display<Probe> {};

// Always fails.
struct Failing {};
template <>
struct kelp::core::fmt::Display<Failing> {
    // Fails before writing anything, so the output of a test holds only what came before this
    // argument.
    static Result fmt(const Failing&, Formatter&) { return Err(Error{}); }
};

namespace {

TEST(Write, PiecesAndPlainArgumentsPairUp) {
    str x = "x";
    kfmt::ArgumentV1 args[] = {kfmt::ArgumentV1::new_<kfmt::Display>(x)};
    const str ab[] = {"a", "b"};
    // Each argument is written after the piece in front of it, and an argument with no such piece
    // is not written: with no pieces at all the result is empty even though x was passed.
    EXPECT_EQ(run(kfmt::Arguments::new_plain({ab, 2}, {args, 1})), "axb");
    EXPECT_EQ(run(kfmt::Arguments::new_plain({ab, 1}, {args, 1})), "ax");
    EXPECT_EQ(run(kfmt::Arguments::new_plain({}, {args, 1})), "");
    // At most one trailing piece is written.
    const str abc[] = {"a", "b", "c"};
    EXPECT_EQ(run(kfmt::Arguments::new_plain({abc, 3}, {args, 1})), "axb");
}

TEST(Write, SpecsResolveCountsOnlyFromCountArguments) {
    Probe p;
    usize five = 5;
    int seven = 7;
    // Slot 1 is made with from_usize and can serve as a count; slot 2 holds an ordinary int, which
    // can only be printed.
    kfmt::ArgumentV1 args[] = {kfmt::ArgumentV1::new_<kfmt::Display>(p), kfmt::ArgumentV1::from_usize(five),
                               kfmt::ArgumentV1::new_<kfmt::Display>(seven)};
    // In each entry the precision comes before the width. The first therefore has precision 2 and
    // takes its width of 5 from slot 1, printed as <5,2,...>. The last takes precision 5 from slot
    // 1, which has no effect on an integer, and its width of 3 pads 7 to "  7".
    kfmt::Placeholder specs[] = {
        {0, U'*', 1, kfmt::FLAG_ALTERNATE, kfmt::CountSpec::literal(2), kfmt::CountSpec::from_argument(1)},
        // Argument 2 is not a count argument: the width counts as absent.
        {0, U' ', kfmt::ALIGN_UNKNOWN, 0, kfmt::CountSpec::implied(), kfmt::CountSpec::from_argument(2)},
        {2, U' ', kfmt::ALIGN_UNKNOWN, 0, kfmt::CountSpec::from_argument(1), kfmt::CountSpec::literal(3)},
    };
    // Three specs use up the first three pieces, the fourth is the one trailing piece, and the
    // fifth must be dropped.
    const str pieces[] = {"[", "|", "|", "]", "ignored"};
    EXPECT_EQ(run(kfmt::Arguments::new_formatted({pieces, 5}, {args, 3}, {specs, 3})),
              "[<5,2,4,'*',1>|<-1,-1,0,' ',3>|  7]");
    EXPECT_TRUE(args[1].is_count());
    EXPECT_FALSE(args[2].is_count());
    EXPECT_EQ(kfmt::USIZE_MARKER, &kfmt::usize_marker);
}

TEST(Write, FirstErrorStopsTheWalk) {
    Sink s;
    // The first write is the piece "ab" and the second is the argument 1, so only "ab" reaches the
    // sink.
    s.fail_at = 2;
    EXPECT_TRUE(kfmt::write(s, KELP_FORMAT_ARGS("ab{}cd{}", 1, 2)).is_err());
    EXPECT_EQ(s.out, "ab");
    Sink t;
    // Here the sink accepts everything and the error comes from the argument itself. It must stop
    // the walk just the same, before "cd" is written.
    EXPECT_TRUE(kfmt::write(t, KELP_FORMAT_ARGS("ab{}cd{:>3}", Failing{}, 2)).is_err());
    EXPECT_EQ(t.out, "ab");
}

TEST(Write, LiteralTextAndCapacity) {
    // Text is returned only when there are no arguments. An escaped brace is already resolved in
    // it and does not split the text in two.
    EXPECT_EQ(KELP_FORMAT_ARGS("").literal_text(), Some(str("")));
    EXPECT_EQ(KELP_FORMAT_ARGS("hello").literal_text(), Some(str("hello")));
    EXPECT_EQ(KELP_FORMAT_ARGS("a{{b").literal_text(), Some(str("a{b")));
    EXPECT_TRUE(KELP_FORMAT_ARGS("a{}", 1).literal_text().is_none());
    struct Case {
        usize got;
        usize expected;
    } cases[] = {
        {KELP_FORMAT_ARGS("hello").estimated_capacity(), 5},
        {KELP_FORMAT_ARGS("{}", 1).estimated_capacity(), 0},
        {KELP_FORMAT_ARGS("abc{}", 1).estimated_capacity(), 6},
        {KELP_FORMAT_ARGS("{}abcdefgh", 1).estimated_capacity(), 0},
        {KELP_FORMAT_ARGS("{}0123456789abcdef", 1).estimated_capacity(), 32},
        {KELP_FORMAT_ARGS("ab{}cd", 1).estimated_capacity(), 8},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatString, SplitsPiecesAndPlaceholders) {
    usize three = 3;
    struct Case {
        ::std::string got;
        const char* expected;
    } cases[] = {
        {run(KELP_FORMAT_ARGS("{{}}{}", 1)), "{}1"},
        {run(KELP_FORMAT_ARGS("{1} {0} {1}", "a", "b")), "b a b"},
        {run(KELP_FORMAT_ARGS("{0} {0:?}", "q")), "q \"q\""},
        {run(KELP_FORMAT_ARGS("[{:>8.3}]", "abcdef")), "[     abc]"},
        {run(KELP_FORMAT_ARGS("[{:^7}|{:<4}|{:>3.1}]", "ab", true, "xyz")), "[  ab   |true|  x]"},
        {run(KELP_FORMAT_ARGS("{:-^9}", "é")), "----é----"},
        {run(KELP_FORMAT_ARGS("{:é>4}", 7)), "ééé7"},
        {run(KELP_FORMAT_ARGS("{:>1$}|", "a", three)), "  a|"},
        {run(KELP_FORMAT_ARGS("{:.*}|", three, "abcdef")), "abc|"},
        {run(KELP_FORMAT_ARGS("{:.1$}|{}", "abcdef", 2u)), "ab|2"},
        {run(KELP_FORMAT_ARGS("{1:0$}|", usize{4}, "x")), "x   |"},
        {run(KELP_FORMAT_ARGS("{:+05}|{:<+4}|{:^+5}", 3, 4, -5)), "+0003|+4  | -5  "},
        {run(KELP_FORMAT_ARGS("{:?} {:?} {:?}", U'c', false, Unit{})), "'c' false ()"},
        {run(KELP_FORMAT_ARGS("{:5}|{:<5}|{:^5}", -12, U'x', -12)), "  -12|x    | -12 "},
        {run(KELP_FORMAT_ARGS("{}", KELP_FORMAT_ARGS("({:>3})", 1))), "(  1)"},
        {run(KELP_FORMAT_ARGS("{:p} {:#p} {:p}", reinterpret_cast<const int*>(0x1234),
                              reinterpret_cast<void*>(0x1234), reinterpret_cast<const char*>(0xab))),
         "0x1234 0x0000000000001234 0xab"},
        {run(KELP_FORMAT_ARGS("{:>9}", KELP_FORMAT_ARGS("{}", 1))), "1"},
        {run(KELP_FORMAT_ARGS("{} {} {} {}", u128(~u128{0}), i128(-1) << 127, i8(-128), u64(18446744073709551615ull))),
         "340282366920938463463374607431768211455 -170141183460469231731687303715884105728 -128 "
         "18446744073709551615"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatString, SpecFlagsReachTheFormatter) {
    Probe p;
    struct Case {
        ::std::string got;
        const char* expected;
    } cases[] = {
        {run(KELP_FORMAT_ARGS("{}", p)), "<-1,-1,0,' ',3>"},
        {run(KELP_FORMAT_ARGS("{:+}", p)), "<-1,-1,1,' ',3>"},
        {run(KELP_FORMAT_ARGS("{:-}", p)), "<-1,-1,2,' ',3>"},
        {run(KELP_FORMAT_ARGS("{:#?}", p)), "<-1,-1,4,' ',3>"},
        {run(KELP_FORMAT_ARGS("{:08.3}", p)), "<8,3,8,' ',3>"},
        {run(KELP_FORMAT_ARGS("{:x?}", p)), "<-1,-1,16,' ',3>"},
        {run(KELP_FORMAT_ARGS("{:X?}", p)), "<-1,-1,32,' ',3>"},
        {run(KELP_FORMAT_ARGS("{:_<}", p)), "<-1,-1,0,'_',0>"},
        {run(KELP_FORMAT_ARGS("{:😀^+#012.0?}", p)), "<12,0,13,'😀',2>"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatString, PlainUnlessSomePlaceholderHasOptions) {
    // Neither {:?} nor an explicit position counts as an option, so such strings take the path
    // without specs.
    EXPECT_FALSE(KELP_FORMAT_ARGS("{} {:?} {1}", 1, 2).has_specs());
    EXPECT_TRUE(KELP_FORMAT_ARGS("{} {:5}", 1, 2).has_specs());
    EXPECT_TRUE(KELP_FORMAT_ARGS("{:x?}", 1).has_specs());
    // Each placeholder gets its own argument slot; count arguments follow.
    auto a = KELP_FORMAT_ARGS("{0}{0:1$}", 1, usize{2});
    // The value 1 is used by two placeholders and takes slots 0 and 1, so the width written as 1$
    // in the string is found in slot 2.
    EXPECT_EQ(a.args().size(), 3u);
    EXPECT_EQ(a.specs()[1].width.tag, kfmt::CountSpec::Tag::FromArgument);
    EXPECT_EQ(a.specs()[1].width.value, 2u);
}

}  // namespace

namespace {
TEST(Write, EngineAllocatesNothing) {
    // The count is taken in a separate program, whose result is read from its output. A non-zero
    // exit code fails the test first, and a run that reports itself as skipped passes.
    auto r = kelp_test::run_program("fmt_alloc_count");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    if (r.out != "skipped\n") {
        EXPECT_EQ(r.out, "0 ok\n") << r.err;
    }
}
}  // namespace

namespace {
using kfmt::detail::ParseError;

template <usize N>
consteval ParseError parse_error(const char (&s)[N]) {
    // Being consteval, the call has to be evaluated by the compiler, so the parser must stay
    // usable in constant expressions.
    return kfmt::detail::parse(s).error;
}

// The parser runs at compile time; these are its verdicts on strings that must not compile.
TEST(FormatString, ClassifiesMalformedStrings) {
    static_assert(parse_error("plain {} {{}} {0:>+#08.3x?}") == ParseError::None);
    // A character followed by an alignment is a fill, even if it would otherwise be a flag: {:0>5}
    // and {:#>5} are valid for that reason.
    static_assert(parse_error("{:}{:<}{:0>5}{:#>5}{:.0$}{:1$.2$}{:é^3}") == ParseError::None);
    static_assert(parse_error("a } b") == ParseError::UnmatchedClose);
    // The placeholder ends at the first closing brace, which leaves the second one alone in the
    // literal text.
    static_assert(parse_error("{:}}") == ParseError::UnmatchedClose);
    static_assert(parse_error("{") == ParseError::Unterminated);
    static_assert(parse_error("{0") == ParseError::Unterminated);
    static_assert(parse_error("{:>5") == ParseError::Unterminated);
    static_assert(parse_error("{ }") == ParseError::BadSpec);
    static_assert(parse_error("{:q}") == ParseError::BadSpec);
    // Without an alignment after it, the character cannot be a fill and is not a known type
    // either.
    static_assert(parse_error("{:é}") == ParseError::BadSpec);
    static_assert(parse_error("{:x??}") == ParseError::BadSpec);
    static_assert(parse_error("{name}") == ParseError::NamedArgument);
    static_assert(parse_error("{:.}") == ParseError::BadPrecision);
    static_assert(parse_error("{:.x}") == ParseError::BadPrecision);
    static_assert(parse_error("{:99999999999999999999}") == ParseError::NumberTooLarge);
    // This is 2^64, one more than the largest 64-bit value.
    static_assert(parse_error("{18446744073709551616}") == ParseError::NumberTooLarge);
    static_assert(parse_error("\xff{}") == ParseError::NotUtf8);
    // `{:0$}` is a width from argument 0, `{:05}` the zero flag and a width.
    constexpr auto p = kfmt::detail::parse("{:0$}{:05}");
    static_assert(p.ph[0].width.tag == kfmt::CountSpec::Tag::FromArgument && p.ph[0].flags == 0);
    static_assert(p.ph[1].width.value == 5 && p.ph[1].flags == kfmt::FLAG_SIGN_AWARE_ZERO_PAD);
    // The checks above have already passed once the test compiles, so nothing is left to do at run
    // time.
    SUCCEED();
}
}  // namespace
