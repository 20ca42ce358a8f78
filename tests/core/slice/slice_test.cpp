/*
 * Checks the slice functions: taking ranges, copying and filling, comparing, and splitting. Range
 * tests pin down which fault is reported and with what number, while copy tests use overlapping
 * views whose result depends on the copying direction. Comparison is tested on chosen slices and
 * then on random ones against the standard library, and splitting is run from both ends.
 */
#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "support/support.h"

using namespace kelp::prelude;
namespace slice = kelp::core::slice;
using slice::index::Bound;

namespace {

TEST(SliceIndex, RangeFailuresAndTheirOrder) {
    const int a[5] = {1, 2, 3, 4, 5};
    EXPECT_PANIC((void)slice::slice(a, 2, 1), "slice index starts at 2 but ends at 1");
    EXPECT_PANIC((void)slice::slice(a, 6, 3), "slice index starts at 6 but ends at 3");  // order before length
    EXPECT_PANIC((void)slice::slice(a, 0, 6), "range end index 6 out of range for slice of length 5");
    EXPECT_PANIC((void)slice::slice_from(a, 6), "range start index 6 out of range for slice of length 5");
    EXPECT_PANIC((void)slice::slice_to(a, 7), "range end index 7 out of range for slice of length 5");
    EXPECT_PANIC((void)slice::slice_inclusive(a, 0, ~usize{0}), "attempted to index slice up to maximum usize");
    // The inclusive end 5 becomes the exclusive end 6, which is the number reported. An inclusive
    // end at the largest usize has no such successor, so it gets a message of its own.
    EXPECT_PANIC((void)slice::slice_to_inclusive(a, 5), "range end index 6 out of range for slice of length 5");
    EXPECT_PANIC((void)slice::slice_bounds(a, Bound::Excluded(~usize{0}), Bound::Unbounded()),
                 "attempted to index slice from after maximum usize");
    EXPECT_PANIC((void)slice::slice_bounds(a, Bound::Included(6), Bound::Unbounded()),
                 "range start index 6 out of range for slice of length 5");
    EXPECT_PANIC((void)str("abc").slice_inclusive(0, ~usize{0}), "attempted to index str up to maximum usize");
}

TEST(SliceIndex, InRangeSlices) {
    Vec<int> v = {1, 2, 3, 4, 5};
    EXPECT_EQ(slice::slice(v, 1, 3).size(), 2u);
    // A start equal to the length is still in range and gives an empty slice.
    EXPECT_EQ(slice::slice(v, 5, 5).size(), 0u);
    EXPECT_EQ(slice::slice_from(v, 5).size(), 0u);
    EXPECT_EQ(slice::slice_inclusive(v, 1, 3)[2], 4);
    EXPECT_EQ(slice::slice_to_inclusive(v, 0).size(), 1u);
    // The excluded start 0 becomes 1 and the included end 2 becomes 3, so the view holds 2 and 3.
    auto s = slice::slice_bounds(v, Bound::Excluded(0), Bound::Included(2));
    EXPECT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], 2);
    slice::slice(v, 0, 2)[1] = 9;  // a mutable view of a mutable range
    EXPECT_EQ(v[1], 9);
    // é takes bytes 1 and 2, so the inclusive end 2 takes in the whole character.
    EXPECT_EQ(str("h\u00e9").slice_to_inclusive(2), str("h\u00e9"));
}

TEST(SliceCopy, LengthsMustMatch) {
    int dst[4] = {};
    const int src[3] = {1, 2, 3};
    EXPECT_PANIC(slice::copy_from_slice(dst, src), "source slice length (3) does not match destination slice length (4)");
    EXPECT_PANIC(slice::clone_from_slice(dst, src), "destination and source slices have different lengths");
    slice::copy_from_slice(std::span<int>(dst, 3), src);
    EXPECT_EQ(dst[2], 3);
}

// Overlapping views of one array, in both directions, for the bitwise and the element copy.
TEST(SliceCopy, OverlappingViewsAndFill) {
    for (int clone = 0; clone < 2; ++clone) {
        std::array<int, 6> up = {0, 1, 2, 3, 4, 5}, down = up;
        std::span<int> u(up), d(down);
        if (clone) {
            // The target lies one place after the source, so a plain forward loop would read
            // values it had just written and spread the first 0 over the range. The next call
            // shifts the other way, where a backward loop would spread the 4.
            slice::clone_from_slice(u.subspan(1, 4), u.subspan(0, 4));
            slice::clone_from_slice(d.subspan(0, 4), d.subspan(1, 4));
        } else {
            slice::copy_from_slice(u.subspan(1, 4), u.subspan(0, 4));
            slice::copy_from_slice(d.subspan(0, 4), d.subspan(1, 4));
        }
        EXPECT_EQ(up, (std::array<int, 6>{0, 0, 1, 2, 3, 5})) << clone;
        EXPECT_EQ(down, (std::array<int, 6>{1, 2, 3, 4, 4, 5})) << clone;
    }
    Vec<String> names, copies;
    names.push(String::from("a"));
    names.push(String::from("b"));
    // The target needs its two elements beforehand, since clone_from_slice panics on unequal
    // lengths and does not grow it.
    copies.push(String());
    copies.push(String());
    slice::clone_from_slice(copies, names);  // move-only elements clone
    EXPECT_EQ(copies[1], str("b"));

    u8 bytes[5];
    slice::fill(bytes, u8{7});
    EXPECT_EQ(std::count(bytes, bytes + 5, 7), 5);
    std::vector<int> ints(3);
    slice::fill(ints, -1);
    EXPECT_EQ(ints, (std::vector<int>{-1, -1, -1}));
}

TEST(SliceCmp, OrderOfByteSlices) {
    const u8 a[] = {1, 2}, b[] = {1, 2, 0}, c[] = {1, 1, 9}, hi[] = {0xFF}, lo[] = {0x01};
    // a is a prefix of b and so sorts first. Against c the second byte decides, 2 over 1, although
    // c is longer.
    EXPECT_TRUE(slice::cmp(a, b) < 0);
    EXPECT_TRUE(slice::cmp(a, c) > 0);
    EXPECT_TRUE(slice::cmp(hi, lo) > 0);  // unsigned
    EXPECT_TRUE(slice::cmp(std::span<const u8>(), std::span<const u8>()) == 0);
    EXPECT_TRUE(slice::eq(a, std::span<const u8>(b, 2)));
    EXPECT_FALSE(slice::eq(a, b));
    EXPECT_TRUE(slice::starts_with(b, a));
    EXPECT_FALSE(slice::starts_with(a, b));
    EXPECT_TRUE(slice::ends_with(c, std::array<u8, 1>{9}));
    EXPECT_TRUE(slice::ends_with(c, std::span<const u8>()));
    EXPECT_TRUE(Vec<u8>({1, 2}) < Vec<u8>({1, 2, 0}));
    EXPECT_TRUE(str("\u00e9") > str("z"));  // code point order
}

// Against std::lexicographical_compare on random slices of bytes, signed bytes and integers.
TEST(SliceCmp, AgreesWithLexicographicalCompare) {
    std::mt19937 rng(5);
    // The argument's value is unused; it serves to name the element type.
    auto check = [&](auto sample) {
        using T = decltype(sample);
        for (int round = 0; round < 2000; ++round) {
            std::vector<T> x(rng() % 6), y(rng() % 6);
            // Three possible values and at most five elements make equal prefixes common. The cast
            // turns -100 into 156 for u8 but keeps it for i8, so signed and unsigned bytes need
            // different orders.
            for (auto& e : x) e = static_cast<T>(rng() % 3 * 100 - 100);
            for (auto& e : y) e = static_cast<T>(rng() % 3 * 100 - 100);
            // When neither is true the slices are equal, and cmp must then be neither below nor
            // above 0.
            bool less = std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
            bool greater = std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end());
            auto c = slice::cmp(x, y);
            ASSERT_EQ(c < 0, less);
            ASSERT_EQ(c > 0, greater);
            ASSERT_EQ(slice::eq(x, y), x == y);
        }
    };
    check(u8{});
    check(i8{});
    check(i32{});
    check(u16{});
}

}  // namespace

namespace {

TEST(SliceSplit, PiecesBetweenMatchesAndDebugForm) {
    const u8 data[] = {1, 0, 2, 3, 0};
    auto it = slice::split(data, [](u8 b) { return b == 0; });
    EXPECT_EQ(KELP_FORMAT("{:?}", it), str("Split { v: [1, 0, 2, 3, 0], finished: false }"));
    std::vector<std::vector<u8>> pieces;
    while (auto p = it.next()) pieces.emplace_back(p->begin(), p->end());
    // The zero at the end closes {2, 3} and leaves an empty last piece, so two matches make three
    // pieces.
    EXPECT_EQ(pieces, (std::vector<std::vector<u8>>{{1}, {2, 3}, {}}));
    EXPECT_EQ(KELP_FORMAT("{:?}", it), str("Split { v: [], finished: true }"));
    // From the back, the part after the 3 is {0}, the part before it is {1, 0, 2}, and then
    // nothing is left.
    auto back = slice::split(data, [](u8 b) { return b == 3; });
    EXPECT_EQ(back.next_back()->size(), 1u);
    EXPECT_EQ(back.next_back()->size(), 3u);
    EXPECT_EQ(back.next_back(), None);
}

}  // namespace
