/*
 * Exercises in-place editing of an owned UTF-8 string, and the copies, conversions and repeats
 * around it. Offsets are byte positions that must fall on character boundaries, and the tests
 * check the exact panic text when they do not. Capacities and pointers are compared to show where
 * a buffer is reused and where a new one is made. The last test applies the same random edits to a
 * string and to a sequence of code points and requires them to agree after each round.
 */
#include <random>
#include <string>
#include <vector>

#include "support/panic_safety.h"

using namespace kelp::prelude;
using kelp::alloc::string::Drain;
using kelp::core::slice::index::Bound;
using kelp_test::CountingAllocator;

namespace {

String s_(str text) { return String::from(text); }

TEST(StringEdit, InsertRemoveAndSplitOff) {
    String s = s_("abc");
    s.insert_str(1, "xy");
    EXPECT_EQ(s, str("axybc"));
    s.insert(0, U'\u00e9');
    EXPECT_EQ(s, str("\u00e9axybc"));
    s.insert(s.len(), U'!');
    // The é takes two bytes, so its removal moves the rest down by two and x ends up at offset 1.
    EXPECT_EQ(s.remove(0), U'\u00e9');
    EXPECT_EQ(s.remove(1), U'x');
    EXPECT_EQ(s, str("aybc!"));
    String tail = s.split_off(3);
    EXPECT_EQ(s, str("ayb"));
    EXPECT_EQ(tail, str("c!"));
    // The tail gets its own buffer, sized to its two bytes.
    EXPECT_EQ(tail.capacity(), 2u);

    String t = s_("h\u00e9");
    // The text has three bytes: h at 0 and é at 1 and 2. Offset 2 splits the é, 3 is the end,
    // where there is nothing to remove, and 4 and 9 lie beyond it.
    EXPECT_PANIC(t.insert(2, 'x'), "assertion failed: self.is_char_boundary(idx)");
    EXPECT_PANIC(t.insert_str(4, "x"), "assertion failed: self.is_char_boundary(idx)");
    EXPECT_PANIC((void)t.split_off(2), "assertion failed: self.is_char_boundary(at)");
    EXPECT_PANIC((void)t.remove(3), "cannot remove a char from the end of a string");
    EXPECT_PANIC((void)t.remove(2), "byte index 2 is not a char boundary; it is inside '\u00e9' (bytes 1..3) of `h\u00e9`");
    EXPECT_PANIC((void)t.remove(9), "byte index 9 is out of bounds of `h\u00e9`");
    EXPECT_EQ(t, str("h\u00e9"));  // unchanged by the failed calls
}

// A view of the string's own bytes passed back into it, with and without growth.
TEST(StringEdit, ViewsOfTheStringItself) {
    String s = s_("abc");
    // The argument points into the buffer being edited, which may be replaced as it grows, so the
    // bytes must still be readable after that. The result is a, then abc, then bc.
    s.insert_str(1, s.as_str());
    EXPECT_EQ(s, str("aabcbc"));
    s.reserve(100);
    // The reserve leaves room for two more bytes, so no growth is needed here, but the insertion
    // shifts the very bytes being read. Bytes 4..6 are bc.
    s.insert_str(0, s.as_str().slice(4, 6));
    EXPECT_EQ(s, str("bcaabcbc"));
    // The source, bytes 5..8, lies in the tail that moves up by one as two bytes are replaced by
    // three.
    s.replace_range(0, 2, s.as_str().slice_from(5));
    EXPECT_EQ(s.as_str(), str("cbcaabcbc"));
    s.clone_from(s);
    EXPECT_EQ(s.as_str(), str("cbcaabcbc"));
    // Bytes 3..6 of the target become its whole content, so they must be read before they are
    // overwritten.
    kelp::alloc::str::clone_into(s.as_str().slice(3, 6), s);
    EXPECT_EQ(s.as_str(), str("aab"));
}

TEST(StringEdit, ReplaceRangeAndRetain) {
    String s = s_("hello world");
    s.replace_range(0, 5, "goodbye");
    EXPECT_EQ(s, str("goodbye world"));
    s.replace_range(7, 13, "");
    EXPECT_EQ(s, str("goodbye"));
    // An empty range removes nothing, so this is a plain insertion.
    s.replace_range(4, 4, "-");
    EXPECT_EQ(s, str("good-bye"));
    EXPECT_PANIC(s.replace_range(3, 2, "x"), "slice index starts at 3 but ends at 2");
    EXPECT_PANIC(s.replace_range(0, 9, "x"), "range end index 9 out of range for slice of length 8");

    String r = s_("a1\u00e92b\u20ac3");
    r.retain([](char32_t c) { return c < U'0' || c > U'9'; });
    EXPECT_EQ(r, str("a\u00e9b\u20ac"));
    // A panicking predicate leaves the characters it has not looked at behind the kept ones.
    String p = s_("a1b2c3");
    int seen = 0;
    // The fourth call sees the 2. By then a and b are kept and 1 is dropped, so the unread 2c3
    // must move down to close the gap.
    EXPECT_PANIC(p.retain([&](char32_t c) {
        if (++seen == 4) KELP_PANIC("stop");
        return c >= U'a';
    }),
                 "stop");
    EXPECT_EQ(p, str("ab2c3"));
}

// The range leaves the string when the Drain is destroyed, so each one sits in an inner block that
// ends before the string is checked.
TEST(StringEdit, DrainRemovesItsRangeWhenDropped) {
    String s = s_("abcd");
    { Drain d = s.drain(1, 3); EXPECT_EQ(KELP_FORMAT("{:?}", d), str("Drain(\"bc\")")); }
    EXPECT_EQ(s, str("ad"));

    String t = s_("x\u00e9\u20acy");
    {
        Drain d = t.drain(Bound::Included(1), Bound::Excluded(6));
        // Five bytes remain. A character takes one to four bytes, so there are at least two and at
        // most five. After é is read, the three bytes left give a lower bound of one.
        auto [lo, hi] = d.size_hint();
        EXPECT_EQ(lo, 2u);
        EXPECT_EQ(*hi, 5u);
        EXPECT_EQ(d.next(), Some(U'\u00e9'));
        EXPECT_EQ(d.as_str(), str("\u20ac"));
        EXPECT_EQ(d.size_hint().first, 1u);
    }
    // The € was never read from the iterator, yet it is gone as well: dropping removes the whole
    // range.
    EXPECT_EQ(t, str("xy"));
    String u = s_("a\u00e9");
    EXPECT_PANIC((void)u.drain(2, 3), "assertion failed: self.is_char_boundary(start)");
    EXPECT_PANIC((void)u.drain(0, 2), "assertion failed: self.is_char_boundary(end)");
    EXPECT_PANIC((void)u.drain(Bound::Included(4), Bound::Unbounded()), "range start index 4 out of range for slice of length 3");
    // An inclusive end is turned into an exclusive one by adding one, which the largest usize does
    // not allow.
    EXPECT_PANIC((void)u.drain(Bound::Unbounded(), Bound::Included(~usize{0})), "attempted to index slice up to maximum usize");
    { Drain all = u.drain(Bound::Unbounded(), Bound::Unbounded()); }
    EXPECT_TRUE(u.is_empty());
}

TEST(StringCopies, CloneFromAndCloneKeepTheirCapacities) {
    String big = String::with_capacity(100);
    big.push_str("\u00e9\u00e9\u00e9");  // six bytes: a three-byte cut falls inside a character
    String src = s_("abc");
    big.clone_from(src);
    EXPECT_EQ(big, str("abc"));
    // The copy fits, so the old buffer and its 100 bytes stay. A fresh clone is sized by the
    // length, hence 3.
    EXPECT_EQ(big.capacity(), 100u);
    String c = big.clone();
    EXPECT_EQ(c.capacity(), 3u);
    String small = s_("x");
    small.clone_from(s_("longer text"));
    EXPECT_EQ(small, str("longer text"));
    String target = String::with_capacity(50);
    kelp::alloc::str::clone_into("copied", target);
    EXPECT_EQ(target, str("copied"));
    EXPECT_EQ(target.capacity(), 50u);
    Vec<u8> bytes = {9, 9, 9, 9};
    // The source is the front of the target itself, so cutting the target to two elements must
    // leave those two readable.
    kelp::alloc::slice::clone_into(std::span<const u8>(bytes.as_slice().first(2)), bytes);
    EXPECT_EQ(bytes, (Vec<u8>{9, 9}));
}

TEST(StringConversions, CapacitiesAfterConversion) {
    CountingAllocator counting;
    {
        String s = String::with_capacity(16);
        s.push_str("abc");
        BoxStr b = std::move(s).into_boxed_str();
        EXPECT_EQ(b.as_str(), str("abc"));
        EXPECT_EQ(counting.live_bytes(), 3u);  // reallocated down to the length
        String back = String::from(std::move(b));
        EXPECT_EQ(back.capacity(), 3u);
        BoxStr empty = String::with_capacity(8).into_boxed_str();
        EXPECT_TRUE(empty.is_empty());
        // The one block left is the text now owned by back. The box handed its buffer over, and
        // the 8-byte buffer of the empty string was released in the conversion.
        EXPECT_EQ(counting.live_blocks(), 1u);  // the empty text owns nothing
    }
    EXPECT_TRUE(counting.balanced());

    String owned = String::with_capacity(40);
    owned.push_str("kept");
    String from_owned = String::from(Cow<str>::owned(std::move(owned)));
    // An owned Cow passes its buffer on with the spare capacity, while a borrowed one is copied
    // into a buffer of exactly four bytes.
    EXPECT_EQ(from_owned.capacity(), 40u);
    String from_borrowed = String::from(Cow<str>::borrowed("copy"));
    EXPECT_EQ(from_borrowed.capacity(), 4u);

    String s = s_("raw");
    const u8* p = s.as_ptr();
    Vec<u8> v = std::move(s).into_bytes();
    EXPECT_EQ(v.as_ptr(), p);  // the same buffer
    String again = String::from_utf8_unchecked(std::move(v));
    // The caller owns the buffer from here on. The same pointer, length and capacity must go back
    // through from_raw_parts, or it would leak.
    auto [ptr, len, cap] = std::move(again).into_raw_parts();
    EXPECT_EQ(ptr, p);
    EXPECT_EQ(len, 3u);
    String rebuilt = String::from_raw_parts(ptr, len, cap);
    EXPECT_EQ(rebuilt, str("raw"));
    EXPECT_EQ(KELP_FORMAT("{}|{:?}", BoxStr::from("b\u00e9"), BoxStr::from("q")), str("b\u00e9|\"q\""));
}

TEST(Repeat, DoublingAndExactCapacity) {
    struct Case {
        usize n;
        str want;
    } cases[] = {{0, ""}, {1, "ab"}, {3, "ababab"}, {4, "abababab"}, {5, "ababababab"}};
    for (const Case& c : cases) {
        String r = kelp::alloc::str::repeat("ab", c.n);
        EXPECT_EQ(r, c.want);
        // No slack is left, whether or not the count is a power of two, and a count of 0 gives a
        // capacity of 0.
        EXPECT_EQ(r.capacity(), r.len());
    }
    Vec<u8> v = kelp::alloc::slice::repeat(Vec<u8>{1, 2, 3}, 3);
    EXPECT_EQ(v, (Vec<u8>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(v.capacity(), 9u);
    std::vector<std::string> words = {"x", "yy"};  // copyable, not bitwise
    Vec<std::string> ws = kelp::alloc::slice::repeat(words, 2);
    EXPECT_EQ(ws.len(), 4u);
    EXPECT_EQ(ws[3], "yy");

    // Two bytes times 2^63 is 2^64, one more than a 64-bit usize can hold. The same count of an
    // empty text is 0 bytes and succeeds.
    EXPECT_PANIC((void)kelp::alloc::str::repeat("ab", usize{1} << 63), "capacity overflow");
    EXPECT_EQ(kelp::alloc::str::repeat("", usize{1} << 63).capacity(), 0u);
}

// The editing operations against a model of code points, on random texts, with the boundary
// panic at every byte inside a multi-byte character.
TEST(StringEdit, AgreesWithACodePointModel) {
    // The characters take 1, 1, 2, 3 and 4 bytes, so every UTF-8 width occurs.
    const char32_t pool[] = {U'a', U'z', U'\u00e9', U'\u20ac', U'\U0001F600'};
    // The fixed seed gives the same edits on each run, so a failing round can be repeated.
    std::mt19937 rng(17);
    auto encode = [](const std::u32string& m) {
        String s;
        for (char32_t c : m) s.push(c);
        return s;
    };
    // Turns an index into the model into a byte offset in the string: for a, €, z, index 2 gives 1
    // + 3 = 4.
    auto offset = [](const std::u32string& m, usize chars) {
        usize b = 0;
        for (usize i = 0; i < chars; ++i) b += kelp::core::char_::len_utf8(m[i]);
        return b;
    };
    for (int round = 0; round < 400; ++round) {
        std::u32string model;
        for (usize n = rng() % 8; n > 0; --n) model += pool[rng() % 5];
        String s = encode(model);
        // The + 1 lets the position be the very end and keeps the divisor above zero for an empty
        // text.
        usize at = rng() % (model.size() + 1);
        char32_t c = pool[rng() % 5];
        // In the cases below the string is edited before the model, because offset needs the model
        // as it was before the edit.
        switch (rng() % 7) {
            case 0:
                s.insert(offset(model, at), c);
                model.insert(at, 1, c);
                break;
            case 4: {
                // A piece of the string itself, inserted back into it.
                usize from = rng() % (model.size() + 1), n = rng() % (model.size() - from + 1);
                std::u32string piece = model.substr(from, n);
                s.insert_str(offset(model, at), s.as_str().slice(offset(model, from), offset(model, from + n)));
                model.insert(at, piece);
                break;
            }
            case 5: {
                usize to = at + rng() % (model.size() - at + 1);
                // Zero to two characters replace a range that may be empty, so the text can
                // shrink, grow or keep its length.
                std::u32string with(rng() % 3, c);
                s.replace_range(offset(model, at), offset(model, to), encode(with).as_str());
                model.replace(at, to - at, with);
                break;
            }
            case 6: {
                String tail = s.split_off(offset(model, at));
                // The expected tail has to be taken from the model before resize cuts it off.
                ASSERT_EQ(tail, encode(model.substr(at)));
                model.resize(at);
                break;
            }
            case 1:
                // The position may be the end, where there is no character to remove, so such a
                // round changes nothing.
                if (at < model.size()) {
                    ASSERT_EQ(s.remove(offset(model, at)), model[at]);
                    model.erase(at, 1);
                }
                break;
            case 2: {
                usize to = at + rng() % (model.size() - at + 1);
                { Drain d = s.drain(offset(model, at), offset(model, to)); }
                model.erase(at, to - at);
                break;
            }
            default:
                // The two calls have opposite senses: retain names what stays, erase names what
                // goes.
                s.retain([&](char32_t x) { return x != c; });
                std::erase(model, c);
        }
        ASSERT_EQ(s, encode(model));
        for (usize b = 0; b < s.len(); ++b) {
            if (s.is_char_boundary(b)) continue;
            // Each call must panic before it changes the text, since the same string is used for
            // the next call and the next offset.
            EXPECT_PANIC(s.insert(b, 'x'), "assertion failed: self.is_char_boundary(idx)");
            EXPECT_PANIC((void)s.drain(b, s.len()), "assertion failed: self.is_char_boundary(start)");
            EXPECT_PANIC(s.insert_str(b, "x"), "assertion failed: self.is_char_boundary(idx)");
            EXPECT_PANIC(s.replace_range(0, b, "x"), "assertion failed: self.is_char_boundary(end)");
            EXPECT_PANIC((void)s.split_off(b), "assertion failed: self.is_char_boundary(at)");
            // The message of remove names the whole character, so its bounds are needed. Stepping
            // back ends at 0 at the latest, which is a boundary.
            usize start = b;
            while (!s.is_char_boundary(start)) --start;
            usize end = start + kelp::core::char_::len_utf8(*s.as_str().slice_from(start).chars().next());
            String inside = KELP_FORMAT("byte index {} is not a char boundary; it is inside '{}' (bytes {}..{}) of `{}`", b,
                                             s.as_str().slice(start, end), start, end, s);
            EXPECT_PANIC((void)s.remove(b), inside.as_str().view());
        }
    }
}

}  // namespace
