/*
 * Compares the library's character lookups and case mappings with reference tables over every code
 * point from 0 to 0x10FFFF. Property ranges are first expanded into a bitset, so that each
 * comparison is one bit test, while the case-mapping tables are walked in step with the code
 * point. Smaller tests then cover chosen characters, the printable check on hand-made tables, and
 * the iterator that hands out the one to three characters of a mapping.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <memory>
#include <span>

#include "core/src/char/methods.h"
#include "core/src/unicode/search.h"
#include "core/src/unicode/unicode.h"
#include "support/support.h"

namespace {

using namespace kelp::prelude;
namespace ud = kelp::core::unicode::unicode_data;
namespace ch = kelp::core::char_;

struct RefRange {
    u32 lo, hi;  // inclusive
};
struct RefMapping {
    u32 key;
    u32 chars[3];
};
#include "ucd_reference.inc"

// One past the last code point. The loops do not skip surrogates, so the lookups are called for
// 0xD800 to 0xDFFF as well.
constexpr u32 CODE_POINTS = 0x110000;
using Set = std::bitset<CODE_POINTS>;

// The set takes 0x110000 bits, or 136 KiB, so it is built on the heap and handed to the caller.
std::unique_ptr<Set> make_set(std::span<const RefRange> ranges) {
    auto set = std::make_unique<Set>();
    // Both ends count: {0x41, 0x5A} sets 26 bits. A bound above 0x10FFFF would make set() throw
    // std::out_of_range.
    for (const RefRange& r : ranges)
        for (u32 c = r.lo; c <= r.hi; ++c) set->set(c);
    return set;
}

// Reports at most a few mismatches so that a broken table does not flood the log.
template <class F>
void expect_matches(const char* what, const Set& expected, F&& actual) {
    int failures = 0;
    for (u32 c = 0; c < CODE_POINTS && failures < 5; ++c) {
        if (actual(static_cast<char_t>(c)) != expected.test(c)) {
            ADD_FAILURE() << what << " is wrong for U+" << std::hex << c;
            ++failures;
        }
    }
}

TEST(UnicodeData, EveryCodePointMatchesTheCharacterDatabase) {
    // Each skip-search property both through its direct table and through the skip search alone.
    struct Property {
        const char* name;
        std::span<const RefRange> ranges;
        bool (*lookup)(char_t);
        bool (*search)(char_t);
    };
// The namespace name serves as label and as scope: alphabetic expands to {"alphabetic",
// ALPHABETIC, ud::alphabetic::lookup, ud::alphabetic::search}.
#define KELP_PROPERTY(ns, ref) {#ns, ref, ud::ns::lookup, ud::ns::search}
    const Property skip_search[] = {
        KELP_PROPERTY(alphabetic, ALPHABETIC),   KELP_PROPERTY(case_ignorable, CASE_IGNORABLE),
        KELP_PROPERTY(cased, CASED),             KELP_PROPERTY(grapheme_extend, GRAPHEME_EXTEND),
        KELP_PROPERTY(n, NUMERIC),               KELP_PROPERTY(white_space, WHITE_SPACE),
    };
#undef KELP_PROPERTY
    for (const Property& p : skip_search) {
        auto set = make_set(p.ranges);
        expect_matches(p.name, *set, p.lookup);
        expect_matches(p.name, *set, p.search);
    }
    expect_matches("lowercase", *make_set(LOWERCASE), ud::lowercase::lookup);
    expect_matches("uppercase", *make_set(UPPERCASE), ud::uppercase::lookup);
    auto printable = make_set(NON_PRINTABLE);
    // The reference lists what is not printable, so the bits are inverted to give the expected
    // answer of is_printable.
    printable->flip();
    expect_matches("is_printable", *printable, kelp::core::unicode::printable::is_printable);
}

// The classification functions add ASCII fast paths in front of the tables; they must agree.
TEST(UnicodeData, CharClassificationAgreesWithTheTablesEverywhere) {
    expect_matches("is_alphabetic", *make_set(ALPHABETIC), ch::is_alphabetic);
    expect_matches("is_numeric", *make_set(NUMERIC), ch::is_numeric);
    expect_matches("is_whitespace", *make_set(WHITE_SPACE), ch::is_whitespace);
    expect_matches("is_lowercase", *make_set(LOWERCASE), ch::is_lowercase);
    expect_matches("is_uppercase", *make_set(UPPERCASE), ch::is_uppercase);
    // Built by hand instead of from a reference table: 0x00 to 0x1F and 0x7F to 0x9F, 65 code
    // points in all.
    Set control;
    for (u32 c = 0; c < 0x20; ++c) control.set(c);
    for (u32 c = 0x7F; c <= 0x9F; ++c) control.set(c);
    expect_matches("is_control", control, ch::is_control);
    expect_matches("cc::lookup", control, ud::cc::lookup);
}

// The table must be sorted by key without duplicates. The cursor moves on only when its key is
// met, so an entry out of order would block all those after it, and their code points would be
// expected to map to themselves.
template <usize N>
void expect_mapping(const char* what, const RefMapping (&table)[N], ud::conversions::CaseMapping (*map)(char_t)) {
    usize next = 0;
    int failures = 0;
    for (u32 c = 0; c < CODE_POINTS && failures < 5; ++c) {
        ud::conversions::CaseMapping want{c, 0, 0};
        // The bound is tested first because next equals N once the last entry is used up.
        if (next < N && table[next].key == c) {
            want = {table[next].chars[0], table[next].chars[1], table[next].chars[2]};
            ++next;
        }
        if (map(c) != want) {
            ADD_FAILURE() << what << " is wrong for U+" << std::hex << c;
            ++failures;
        }
    }
}

TEST(UnicodeData, CaseMappingsOfEveryCodePointMatchTheCharacterDatabase) {
    expect_mapping("to_lower", TO_LOWER, ud::conversions::to_lower);
    expect_mapping("to_upper", TO_UPPER, ud::conversions::to_upper);
    // The search variants are held to the same tables, so they must give the same result as
    // to_lower and to_upper for each code point.
    expect_mapping("search_lower", TO_LOWER, ud::conversions::search_lower);
    expect_mapping("search_upper", TO_UPPER, ud::conversions::search_upper);
}

TEST(UnicodeData, NamedCases) {
    for (u32 c : {0x9u, 0xDu, 0x20u, 0x85u, 0xA0u, 0x1680u, 0x2000u, 0x200Au, 0x2028u, 0x2029u, 0x202Fu, 0x205Fu,
                  0x3000u})
        EXPECT_TRUE(ud::white_space::lookup(c)) << std::hex << c;
    EXPECT_FALSE(ud::white_space::lookup(0x200B));
    EXPECT_FALSE(ud::white_space::lookup(0x180E));
    // U+00A0 counts as white space above but is not printable, while the plain space 0x20 is both.
    for (u32 c : {0x7Fu, 0xA0u, 0xADu, 0x378u, 0xE0001u, 0x10FFFFu})
        EXPECT_FALSE(kelp::core::unicode::printable::is_printable(c)) << std::hex << c;
    for (u32 c : {0x20u, 0x61u, 0x7Eu, 0x3042u, 0x1F600u, 0x30000u, 0x3134Au})
        EXPECT_TRUE(kelp::core::unicode::printable::is_printable(c)) << std::hex << c;
    using M = ud::conversions::CaseMapping;
    // A mapping may grow to two or three characters; slots that are not needed hold 0.
    EXPECT_EQ(ud::conversions::to_upper(U'ß'), (M{U'S', U'S', 0}));
    EXPECT_EQ(ud::conversions::to_lower(U'\u0130'), (M{U'i', U'\u0307', 0}));
    EXPECT_EQ(ud::conversions::to_upper(U'\u0390'), (M{U'\u0399', U'\u0308', U'\u0301'}));
    EXPECT_EQ(ud::conversions::to_lower(U'7'), (M{U'7', 0, 0}));
}

// The plane check on hand-made tables: singletons first, then alternating lengths; a two-byte
// length cut short by the end of the table is a broken table and panics.
TEST(UnicodeData, PrintableCheckOnSmallTables) {
    namespace pd = kelp::core::unicode::printable::detail;
    // Pairs of high byte and number of low bytes: 0x00 owns the first two entries of lowers, 0x01
    // the third. The singletons are thus 0x41, 0x42 and 0x100.
    static const u8 uppers[] = {0x00, 2, 0x01, 1};
    static const u8 lowers[] = {0x41, 0x42, 0x00};
    // A set top bit starts a two-byte length: 0x81, 0x00 is (0x01 << 8) | 0x00 = 256. The runs are
    // 0x00 to 0x0F, 0x10 to 0x10F and 0x110 to 0x114.
    static const u8 normal[] = {0x10, 0x81, 0x00, 0x05};  // 16 printable, 256 not, 5 printable, rest not
    struct Case {
        u16 x;
        bool printable;
    } cases[] = {{0x00, true}, {0x0F, true}, {0x10, false}, {0x10F, false}, {0x110, true}, {0x114, true},
                 {0x115, false}, {0x41, false}, {0x42, false}, {0x43, false}, {0x100, false}, {0x141, false}};
    for (const Case& c : cases) EXPECT_EQ(pd::check(c.x, uppers, lowers, normal), c.printable) << std::hex << c.x;
    // Five printable values, then the first half of a two-byte length. 0x20 is no singleton and
    // lies past the first run, so the check has to read the missing half.
    static const u8 cut[] = {0x05, 0x80};
    EXPECT_PANIC(pd::check(0x20, uppers, lowers, cut), "called `Option::unwrap()` on a `None` value");
}

TEST(CaseMappingIter, YieldsTheMappingWithExactSizes) {
    ch::ToUppercase up = ch::to_uppercase(U'ß');
    EXPECT_EQ(up.size_hint().first, 2u);
    EXPECT_EQ(*up.size_hint().second, 2u);
    EXPECT_EQ(*up.next(), U'S');
    EXPECT_EQ(up.len(), 1u);
    EXPECT_EQ(*up.next(), U'S');
    EXPECT_EQ(up.len(), 0u);
    EXPECT_TRUE(up.next().is_none());
    // Asked twice, because an exhausted iterator must stay exhausted.
    EXPECT_TRUE(up.next().is_none());

    // Trailing zeros decide the starting state, so a mapping padded with one zero starts at Two.
    ch::CaseMappingIter three({U'a', U'b', U'c'});
    EXPECT_EQ(three.state(), ch::CaseMappingIter::State::Three);
    EXPECT_EQ(ch::CaseMappingIter({U'a', U'b', 0}).state(), ch::CaseMappingIter::State::Two);
    EXPECT_EQ(ch::CaseMappingIter({U'a', 0, 0}).state(), ch::CaseMappingIter::State::One);

    std::u32string seen;
    for (char_t c : ch::to_lowercase(U'\u0130')) seen += c;
    EXPECT_EQ(seen, U"i\u0307");
}

}  // namespace
