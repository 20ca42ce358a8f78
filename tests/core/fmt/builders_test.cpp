/*
 * Checks the debug output of the formatting library, from the struct, tuple, list, set and map
 * builders down to strings, characters and iterators. Fixture and Probe exist only for this: their
 * Debug specialisations turn a Shape into builder calls and show which options reached a leaf.
 * Most tests format a value through run and compare the whole text. Those that care about
 * individual writes or failures use a Sink, which counts calls and can be told to fail at a given
 * one.
 */
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "core/fmt/fmt_support.h"

using namespace kelp::prelude;
namespace kfmt = kelp::core::fmt;
using fmt_test::run;
using fmt_test::Sink;

namespace {

// One value per builder shape; its debug form is chosen by `kind`.
enum class Shape { Struct, EmptyStruct, NonExhaustive, NonExhaustiveEmpty, Tuple, Single, Pair, EmptyTuple,
                   List, EmptyList, Set, Map, EmptyMap, Nested };
// Holds only the choice of shape, so one Debug specialisation can serve the whole table of cases.
struct Fixture {
    Shape shape;
};

// A leaf that shows the options it was formatted with: hex flags, width, alternate.
struct Probe {};

}  // namespace

// A specialisation of a kelp template cannot be written inside the unnamed namespace, so that
// namespace is closed here and reopened below. It has to come before the first use that formats a
// Probe.
template <>
struct kelp::core::fmt::Debug<Probe> {
    static Result fmt(Probe, Formatter& f) {
        String s = String::from("<");
        if (f.debug_lower_hex()) s.push_str("x");
        if (f.debug_upper_hex()) s.push_str("X");
        // Writes the width as a single character, which reads as a digit only for widths 0 to 9.
        if (f.width()) s.push(static_cast<char32_t>(U'0' + *f.width()));
        if (f.alternate()) s.push_str("#");
        s.push_str(">");
        return f.write_str(s);
    }
};

template <>
struct kelp::core::fmt::Debug<Fixture> {
    static Result fmt(const Fixture& x, Formatter& f) {
        switch (x.shape) {
            case Shape::Struct: return f.debug_struct("Foo").field("a", 1).field("b", "x").finish();
            case Shape::EmptyStruct: return f.debug_struct("Foo").finish();
            case Shape::NonExhaustive: return f.debug_struct("Foo").field("a", 1).finish_non_exhaustive();
            case Shape::NonExhaustiveEmpty: return f.debug_struct("Foo").finish_non_exhaustive();
            case Shape::Tuple: return f.debug_tuple("Foo").field(1).field(2).finish();
            // An unnamed tuple with one field keeps a comma, giving "(1,)", so that it does not
            // look like a value in parentheses. With two fields there is no trailing comma in the
            // compact form.
            case Shape::Single: return f.debug_tuple("").field(1).finish();
            case Shape::Pair: return f.debug_tuple("").field(1).field(2).finish();
            case Shape::EmptyTuple: return f.debug_tuple("Foo").finish();
            case Shape::List: return f.debug_list().entry(1).entry(2).finish();
            case Shape::EmptyList: return f.debug_list().finish();
            case Shape::Set: return f.debug_set().entries(::std::vector<int>{1, 2}).finish();
            case Shape::Map: return f.debug_map().entry(1, "a").finish();
            case Shape::EmptyMap: return f.debug_map().finish();
            case Shape::Nested: {
                // These are named locals so that they outlive the whole builder chain in the
                // return statement. Formatting them comes back into this function one level
                // deeper, which tests nested indentation.
                Fixture list{Shape::List}, map{Shape::Map};
                return f.debug_struct("Outer").field("list", list).field("map", map).field("leaf", Probe{}).finish();
            }
        }
        // Each enumerator returns above; this only gives the function a result after the switch.
        return Ok();
    }
};

namespace {

TEST(DebugBuilders, CompactAndPrettyFormsOfEveryShape) {
    // In the pretty form each entry ends with a comma, including the last, except that ".." has
    // none. Shapes without entries look the same in both forms.
    struct Case {
        Shape shape;
        const char* compact;
        const char* pretty;
    } cases[] = {
        {Shape::Struct, "Foo { a: 1, b: \"x\" }", "Foo {\n    a: 1,\n    b: \"x\",\n}"},
        {Shape::EmptyStruct, "Foo", "Foo"},
        {Shape::NonExhaustive, "Foo { a: 1, .. }", "Foo {\n    a: 1,\n    ..\n}"},
        {Shape::NonExhaustiveEmpty, "Foo { .. }", "Foo {\n    ..\n}"},
        {Shape::Tuple, "Foo(1, 2)", "Foo(\n    1,\n    2,\n)"},
        {Shape::Single, "(1,)", "(\n    1,\n)"},
        {Shape::Pair, "(1, 2)", "(\n    1,\n    2,\n)"},
        {Shape::EmptyTuple, "Foo", "Foo"},
        {Shape::List, "[1, 2]", "[\n    1,\n    2,\n]"},
        {Shape::EmptyList, "[]", "[]"},
        {Shape::Set, "{1, 2}", "{\n    1,\n    2,\n}"},
        {Shape::Map, "{1: \"a\"}", "{\n    1: \"a\",\n}"},
        {Shape::EmptyMap, "{}", "{}"},
        {Shape::Nested, "Outer { list: [1, 2], map: {1: \"a\"}, leaf: <> }",
         "Outer {\n"
         "    list: [\n"
         "        1,\n"
         "        2,\n"
         "    ],\n"
         "    map: {\n"
         "        1: \"a\",\n"
         "    },\n"
         "    leaf: <#>,\n"
         "}"},
    };
    for (const Case& c : cases) {
        Fixture x{c.shape};
        EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?}", x)), c.compact);
        EXPECT_EQ(run(KELP_FORMAT_ARGS("{:#?}", x)), c.pretty);
    }
}

TEST(DebugBuilders, PlaceholderOptionsReachEveryLeaf) {
    Fixture nested{Shape::Nested};
    // 1 and 2 look the same in hexadecimal, so it is the Probe that proves the flag got through
    // two levels.
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:x?}", nested)), "Outer { list: [1, 2], map: {1: \"a\"}, leaf: <x> }");
    // Only the leaf's line is searched for, because the alternate flag also alters how the numbers
    // around it are printed.
    EXPECT_NE(run(KELP_FORMAT_ARGS("{:#X?}", nested)).find("    leaf: <X#>,\n"), std::string::npos);
    // The width applies to each number, not to the tuple as a whole: each is padded to five
    // characters.
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:5?}", std::make_pair(1, 2))), "(    1,     2)");
    std::pair<int, Option<int>> ints{255, Some(16)};
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:x?}", ints)), "(ff, Some(10))");
    // One '#' has two effects here: it spreads the value over several lines and adds the 0x prefix
    // to the numbers, 255 as 0xFF and 16 as 0x10.
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:#X?}", ints)), "(\n    0xFF,\n    Some(\n        0x10,\n    ),\n)");
    std::vector<Probe> probes(2);
    // Probe reports the width as "3" and ignores it otherwise, while the number 7 is padded to
    // three characters inside the inner pair.
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:3?}", std::make_tuple(probes[0], std::make_pair(Probe{}, 7)))),
              "(<3>, (<3>,   7))");
}

TEST(DebugBuilders, PadAdapterIndentsEveryLine) {
    // The pieces are written one after another through the same adapter, and null entries are
    // skipped. Since "b" does not end its line, the later "c" must follow it without a new indent.
    // Empty lines are indented too.
    struct Case {
        const char* pieces[3];
        const char* out;
    } cases[] = {
        {{"a\nb", "", "c\n"}, "    a\n    bc\n"},
        {{"\n\n", "x", nullptr}, "    \n    \n    x"},
        {{"", nullptr, nullptr}, ""},
    };
    for (const Case& c : cases) {
        Sink s;
        // The state remembers between writes whether the next text starts a line, so each case
        // needs a fresh one.
        kfmt::PadAdapterState state;
        kfmt::PadAdapter pad(s, state);
        for (const char* p : c.pieces)
            if (p) {
                EXPECT_TRUE(pad.write_str(str::from_c_str(p)).is_ok());
            }
        EXPECT_EQ(s.out, c.out);
    }
    Sink s;
    kfmt::PadAdapterState state;
    kfmt::PadAdapter pad(s, state);
    // The && operators also fix the order in which the three characters are written.
    EXPECT_TRUE(pad.write_char(U'a').is_ok() && pad.write_char(U'\n').is_ok() && pad.write_char(U'b').is_ok());
    EXPECT_EQ(s.out, "    a\n    b");
}

// A failing sink stops every builder at once; the map's ordering checks are skipped after it.
TEST(DebugBuilders, FirstErrorStopsTheBuilder) {
    for (Shape shape : {Shape::Struct, Shape::Tuple, Shape::List, Shape::Map, Shape::Nested}) {
        for (int fail_at = 1; fail_at <= 3; ++fail_at) {
            Sink s;
            s.fail_at = fail_at;
            Fixture x{shape};
            EXPECT_TRUE(kfmt::write(s, KELP_FORMAT_ARGS("{:#?}", x)).is_err());
            // No write may follow the failed one: with fail_at 3, two calls are counted and then
            // nothing more.
            EXPECT_EQ(s.str_calls + s.char_calls, fail_at - 1);
        }
    }
    Sink s;
    s.fail_at = 1;
    kfmt::Formatter f(s);
    kfmt::DebugMap m(f);
    // On a working sink, a value without a key or two keys in a row would panic. Here the error is
    // already present when the map has been started, so the calls just carry it through to finish.
    EXPECT_TRUE(m.value(1).value(2).key(3).key(4).finish().is_err());
}

TEST(DebugBuilders, MapEntriesOutOfOrderPanic) {
    Sink s;
    kfmt::Formatter f(s);
    // Each statement starts a new map on the same formatter. The sink does not fail here, so the
    // ordering checks are active.
    EXPECT_PANIC(kfmt::DebugMap(f).key(1).value(2).value(3), "attempted to format a map value before its key");
    EXPECT_PANIC(kfmt::DebugMap(f).key(1).key(2),
                 "attempted to begin a new map entry without completing the previous one");
    EXPECT_PANIC((void)kfmt::DebugMap(f).key(1).finish(), "attempted to finish a map with a partial entry");
}

TEST(DebugForms, TextAndCharactersAreQuotedAndEscaped) {
    struct Case {
        str text;
        const char* debug;
    } cases[] = {
        {"a\t\"\u0301", "\"a\\t\\\"\\u{301}\""},
        {"it's \\ \x07\r\n", "\"it\\'s \\\\ \\u{7}\\r\\n\""},
        {"héllo 😀 \u00a0\u200b", "\"héllo 😀 \\u{a0}\\u{200b}\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?}", c.text)), c.debug);
    struct CharCase {
        char32_t c;
        const char* debug;
    } chars[] = {{U'a', "'a'"}, {U'\u0301', "'\\u{301}'"}, {U'\n', "'\\n'"}, {U'\'', "'\\''"}, {U'"', "'\\\"'"},
                 {U'é', "'é'"}, {U'\U000E0001', "'\\u{e0001}'"}};
    for (const CharCase& c : chars) EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?}", c.c)), c.debug);
}

TEST(DebugForms, UnescapedRunsAreWrittenWhole) {
    Sink s;
    str text = "abc\tdef";
    EXPECT_TRUE(kfmt::write(s, KELP_FORMAT_ARGS("{:?}", text)).is_ok());
    EXPECT_EQ(s.out, "\"abc\\tdef\"");
    EXPECT_EQ(s.str_calls, 2);   // "abc", "def"
    EXPECT_EQ(s.char_calls, 4);  // quotes, backslash, 't'
}

TEST(DebugForms, VocabularyTypes) {
    Option<int> some = Some(1), none = None;
    kelp::Result<int, str> ok = Ok(2), err = Err(str("e"));
    int arr[] = {1, 2, 3};
    std::span<const int> empty;
    Cell<int> cell(4);
    RefCell<int> refcell(5);
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?} {:?} {:?} {:?}", some, none, ok, err)), "Some(1) None Ok(2) Err(\"e\")");
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?} {:?} {:?}", arr, empty, std::make_tuple(1, str("a"), U'c'))),
              "[1, 2, 3] [] (1, \"a\", 'c')");
    // These are formatted while nothing is borrowed; the two blocks below repeat the RefCell with
    // a guard held.
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?} {:?}", cell, refcell)), "Cell { value: 4 } RefCell { value: 5 }");
    {
        auto guard = refcell.borrow_mut();
        // While guard holds the mutable borrow the value cannot be read, so a placeholder is
        // printed instead of a panic. The width of 9 adds no padding, as "<borrowed>" already has
        // ten characters.
        EXPECT_EQ(run(KELP_FORMAT_ARGS("{:>9?}", refcell)), "RefCell { value: <borrowed> }");
    }
    {
        auto shared = refcell.borrow();
        // A shared borrow does not prevent another reader, so the value is shown.
        EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?}", refcell)), "RefCell { value: 5 }");
    }
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:#?}", some)), "Some(\n    1,\n)");
}

TEST(DebugForms, CharacterIterators) {
    namespace ch = kelp::core::char_;
    ch::ToUppercase up = ch::to_uppercase(U'ß');
    // Formatting must not advance the iterator: both placeholders show the same two characters,
    // and only the next call below removes one.
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?} {}", up, up)), "ToUppercase(Two('S', 'S')) SS");
    up.next();
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?} {}", up, up)), "ToUppercase(One('S')) S");
    up.next();
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?}", up)), "ToUppercase(Zero)");
    ch::CaseMappingIter three({U'a', U'b', U'c'});
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?}", three)), "Three('a', 'b', 'c')");
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?}", ch::to_lowercase(U'A'))), "ToLowercase(One('a'))");

    ch::EscapeUnicode u = ch::escape_unicode(U'\u0301');
    // U+0301 has three hexadecimal digits, so the index of the first one is 2.
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?}", u)), "EscapeUnicode { c: '\\u{301}', state: Backslash, hex_digit_idx: 2 }");
    u.next();
    u.next();
    u.next();
    u.next();
    // Four steps have consumed the backslash, 'u', '{' and the '3'. What is left is "01}", and the
    // next digit has index 1.
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{} {:?}", u, u)),
              "01} EscapeUnicode { c: '\\u{301}', state: Value, hex_digit_idx: 1 }");
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?}", ch::escape_default(U'\t'))), "EscapeDefault { state: Backslash('t') }");
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?}", ch::escape_debug(U'a'))), "EscapeDebug(EscapeDefault { state: Char('a') })");
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?}", ch::EscapeDefault::done())), "EscapeDefault { state: Done }");
    // 'é' is U+00E9, two digits, so the index starts at 1. The inner iterator is shown in full
    // inside the outer state.
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{:?}", ch::escape_default(U'é'))),
              "EscapeDefault { state: Unicode(EscapeUnicode { c: 'é', state: Backslash, hex_digit_idx: 1 }) }");
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{}{}{}", ch::escape_default(U'é'), ch::escape_debug(U'\n'), ch::escape_debug(U'é'))),
              "\\u{e9}\\né");
}

TEST(DebugForms, ResultUnwrapShowsTheErrorsDebugForm) {
    using R = kelp::Result<int, str>;
    // The error goes through its debug form, so the quote inside it appears escaped within the
    // surrounding quotes.
    EXPECT_PANIC((void)R(Err(str("a\"b"))).unwrap(),
                 "called `Result::unwrap()` on an `Err` value: \"a\\\"b\"");
}

}  // namespace
