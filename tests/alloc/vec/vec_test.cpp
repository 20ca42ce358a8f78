/*
 * Checks Vec and String through fixed sequences of edits whose results are written out by hand.
 * Within a test the steps build on each other: an expected value depends on the edits before it,
 * so inserting or reordering a step changes those that follow. Several tests first set the
 * capacity, because whether an append has to reallocate decides which path is exercised. The panic
 * tests compare the message text, and the sorting tests at the end cover key, three-way and
 * boolean comparisons.
 */
#include "support/support.h"

#include <string>

using namespace kelp::prelude;

namespace {

TEST(Vec, EditingOperations) {
    Vec<int> v;
    for (int i = 0; i < 5; ++i) v.push(i);
    v.insert(0, -1);
    // The vector has 6 elements after the insert at the front, so index 6 equals the length: the
    // highest position insert accepts, and the same as an append.
    v.insert(6, 5);
    EXPECT_EQ(v, (Vec<int>{-1, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(v.remove(1), 0);
    // The last element fills the hole instead of the rest shifting down: {-1, 1, 2, 3, 4, 5}
    // becomes {5, 1, 2, 3, 4}.
    EXPECT_EQ(v.swap_remove(0), -1);
    EXPECT_EQ(v, (Vec<int>{5, 1, 2, 3, 4}));
    Vec<int> tail = v.split_off(3);
    EXPECT_EQ(tail, (Vec<int>{3, 4}));
    EXPECT_EQ(v.pop(), Some(2));
    v.truncate(1);
    EXPECT_EQ(v, (Vec<int>{5}));
    int extra[] = {7, 8};
    v.extend_from_slice(extra);
    EXPECT_EQ(v, (Vec<int>{5, 7, 8}));
    int sum = 0;
    for (int x : v) sum += x;
    EXPECT_EQ(sum, 20);
    EXPECT_EQ(v.get(9), None);
    v.clear();
    EXPECT_TRUE(v.is_empty());
    EXPECT_EQ(v.pop(), None);
}

// Elements that cannot be moved as bytes (a self-referencing std::string) survive growth and shifts.
// Growing moves the block; a view of the vector's own elements must still be read correctly.
TEST(Vec, ExtendAndEmplaceFromOwnElements) {
    Vec<u64> v{1, 2, 3};
    // Leaves no spare room, so the next append must reallocate while its source still points into
    // the old block.
    v.shrink_to_fit();
    v.extend_from_slice(v.as_slice());
    EXPECT_EQ(v, (Vec<u64>{1, 2, 3, 1, 2, 3}));
    Vec<::std::string> s;
    s.push("abcdefghijklmnopqrstuvwxyz");  // beyond the small-string buffer
    s.shrink_to_fit();
    // The argument is a reference to an element of the block that this call has to replace.
    s.emplace(s[0]);
    s.extend_from_slice(s.as_slice());
    ASSERT_EQ(s.len(), 4u);
    for (const auto& x : s) EXPECT_EQ(x, "abcdefghijklmnopqrstuvwxyz");
    String t = String::from("ab");
    t.shrink_to_fit();
    t.push_str(t.as_str());
    EXPECT_EQ(t, str("abab"));
}

TEST(Vec, NonRelocatableElements) {
    Vec<::std::string> v;
    for (int i = 0; i < 100; ++i) v.push(::std::to_string(i));
    v.insert(50, "x");
    EXPECT_EQ(v.remove(0), "0");
    v.shrink_to_fit();
    EXPECT_EQ(v.len(), 100u);
    // The insert put "x" at 50 and removing the first element moved it down to 49. "99" went up to
    // 100 and back to 99.
    EXPECT_EQ(v[49], "x");
    EXPECT_EQ(v[99], "99");
}

TEST(Vec, IndexPanicsNameBothNumbers) {
    EXPECT_PANIC((void)(Vec<int>{1, 2})[2], "index out of bounds: the len is 2 but the index is 2");
    EXPECT_PANIC((Vec<int>{1}).insert(3, 0), "insertion index (is 3) should be <= len (is 1)");
    EXPECT_PANIC((Vec<int>{1}).remove(1), "removal index (is 1) should be < len (is 1)");
    EXPECT_PANIC((Vec<int>{}).swap_remove(0), "swap_remove index (is 0) should be < len (is 0)");
    EXPECT_PANIC((Vec<int>{1}).split_off(2), "`at` split index (is 2) should be <= len (is 1)");
}

TEST(String, PushAndGrowth) {
    String s;
    s.push('a');
    EXPECT_EQ(s.capacity(), 8u);
    s.push_str("bcdefgh");
    // The string holds 8 bytes and is full; this character takes 2 more, which pushes the capacity
    // from 8 to 16.
    s.push(U'é');
    EXPECT_EQ(s.capacity(), 16u);
    EXPECT_EQ(s, str("abcdefghé"));
    EXPECT_EQ(s.pop(), Some(U'é'));
    s.push(U'😀');
    // Lengths count bytes: 8 left after the pop, plus 4 for the emoji.
    EXPECT_EQ(s.len(), 12u);
    EXPECT_EQ(s.pop(), Some(U'😀'));
    String w = String::with_capacity(3);
    EXPECT_EQ(w.capacity(), 3u);
    EXPECT_EQ(String::from("xyz").clone(), str("xyz"));
}

// Short pieces are copied inline with overlapping word moves: every length, with room to spare
// and without, and pieces taken from the string itself.
TEST(String, PushStrOfEveryShortLength) {
    const char* text = "0123456789abcdefghijklmnopqrstuv";
    for (usize n = 0; n <= 20; ++n) {
        for (usize room : {usize{0}, usize{64}}) {
            // With room 0 the buffer is full after "xyz", so any non-empty piece has to grow it.
            // With room 64 even the longest case, 3 + 20 + 1 bytes, fits.
            String s = String::with_capacity(3 + room);
            s.push_str("xyz");
            s.push_str(str::from_utf8_unchecked(text, n));
            s.push_str("!");
            EXPECT_EQ(s.view(), "xyz" + ::std::string(text, n) + "!") << n << " " << room;
        }
        // At most 40 bytes are needed, so the string is appended to itself without changing
        // blocks.
        String own = String::with_capacity(64);
        own.push_str(str::from_utf8_unchecked(text, n));
        own.push_str(own.as_str());
        EXPECT_EQ(own.view(), ::std::string(text, n) + ::std::string(text, n)) << n;
    }
}

TEST(String, TruncateInsideCharacterPanics) {
    EXPECT_PANIC(String::from("é").truncate(1), "assertion failed: self.is_char_boundary(new_len)");
}

}  // namespace

namespace {

TEST(Vec, SortMethods) {
    Vec<i32> v{3, -2, 7, 0, -2, 5};
    v.sort();
    EXPECT_EQ(v, (Vec<i32>{-2, -2, 0, 3, 5, 7}));
    v.sort_unstable_by([](i32 a, i32 b) { return b <=> a; });
    EXPECT_EQ(v, (Vec<i32>{7, 5, 3, 0, -2, -2}));
    v.sort_unstable();
    EXPECT_EQ(v, (Vec<i32>{-2, -2, 0, 3, 5, 7}));
    // The keys are squares, so 0 comes first and 7, with key 49, last, while -2 sorts as 4.
    v.sort_unstable_by_key([](i32 a) { return a * a; });
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[5], 7);
    Vec<::std::pair<i32, i32>> p{{2, 0}, {1, 1}, {2, 2}, {1, 3}};
    // The second members record the original order. {1, 1} must stay before {1, 3} and {2, 0}
    // before {2, 2}, which only a stable sort guarantees.
    p.sort_by_key([](const auto& x) { return x.first; });
    EXPECT_EQ(p, (Vec<::std::pair<i32, i32>>{{1, 1}, {1, 3}, {2, 0}, {2, 2}}));
    // Here the comparator returns bool, meaning "a goes before b", rather than an ordering as in
    // the call with <=> above.
    p.sort_by([](const auto& a, const auto& b) { return a.second > b.second; });
    EXPECT_EQ(p[0].second, 3);
}

}  // namespace
