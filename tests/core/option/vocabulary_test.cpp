/*
 * Checks Option, Result, str, Cell and RefCell: what a call returns, what it leaves behind in its
 * object, and the exact text of its panic. Two small functions, half and quarter, supply the
 * values for the Result tests. The static assertions fix copy, move and destruction properties at
 * compile time, so a change to those types can stop this from building.
 */
#include "support/support.h"

using namespace kelp::prelude;

namespace {

TEST(Option, SomeNoneAndCombinators) {
    Option<int> a = Some(4);
    Option<int> b = None;
    EXPECT_TRUE(a.is_some());
    EXPECT_TRUE(b.is_none());
    // Works on a copy, so a still holds 4 for the take below, which must return it and leave a
    // empty.
    EXPECT_EQ(Option<int>(a).unwrap(), 4);
    EXPECT_EQ(Option<int>(b).unwrap_or(7), 7);
    EXPECT_EQ(Option<int>(a).map([](int x) { return x * 2; }), Some(8));
    EXPECT_EQ(Option<int>(a).and_then([](int x) -> Option<int> { return x > 3 ? Some(x) : None; }), Some(4));
    EXPECT_EQ(Option<int>(b).map([](int x) { return x * 2; }), None);
    Option<int> t = a.take();
    EXPECT_EQ(t, Some(4));
    EXPECT_TRUE(a.is_none());
    auto r = Option<int>(None).ok_or(str("missing"));
    EXPECT_TRUE(r.is_err());
    EXPECT_EQ(::std::move(r).unwrap_err(), str("missing"));
}

// Both operand orders, and a second operand that converts (a value, Some, None, Ok, Err).
TEST(Option, EqualityInEitherOrderAndWithConvertingOperands) {
    Option<int> a = Some(4);
    Option<int> none = None;
    EXPECT_TRUE(a == 4 && 4 == a && a != 5 && 5 != a);
    EXPECT_TRUE(a == Some(4) && Some(4) == a && a != Some(5));
    EXPECT_TRUE(none == None && None == none && a != None && None != a);
    EXPECT_TRUE(none != a && a != none && none == Option<int>());
    Result<int, str> ok = Ok(1);
    Result<int, str> err = Err(str("e"));
    EXPECT_TRUE(ok == Ok(1) && Ok(1) == ok && ok != Ok(2));
    EXPECT_TRUE(err == Err(str("e")) && Err(str("e")) == err && ok != err && err != ok);
}

TEST(Option, ReferencesBorrowAndAsRef) {
    int x = 5;
    // Binds to x itself, so the assignment through unwrap changes x; a stored copy would leave it
    // at 5.
    Option<int&> r = x;
    r.unwrap() = 6;
    EXPECT_EQ(x, 6);
    Option<String> s = Some(String::from("hi"));
    Option<const String&> view = s.as_ref();
    EXPECT_EQ(view.unwrap(), str("hi"));
    // s still has its string here, since as_ref lent it without taking it out.
    EXPECT_EQ(s.as_mut().map([](String& v) { return v.len(); }), Some(usize{2}));
}

TEST(Option, UnwrapAndExpectPanicWithTheirMessages) {
    EXPECT_PANIC(Option<int>().unwrap(), "called `Option::unwrap()` on a `None` value");
    EXPECT_PANIC(Option<int>().expect("the value was needed"), "the value was needed");
}

Result<int, str> half(int x) {
    if (x % 2 != 0) return Err(str("odd"));
    return Ok(x / 2);
}

Result<int, str> quarter(int x) {
    // For 8 this gives 4 and the second call gives 2. For 6 it gives 3, and it is the second call
    // that fails, because 3 is odd.
    int h = KELP_TRY(half(x));
    return half(h);
}

TEST(Result, CombinatorsAndTry) {
    EXPECT_EQ(quarter(8).unwrap(), 2);
    EXPECT_EQ(quarter(6).unwrap_err(), str("odd"));
    EXPECT_EQ(half(4).map([](int v) { return v + 1; }).unwrap(), 3);
    EXPECT_EQ(half(3).map_err([](str) { return 9; }).unwrap_err(), 9);
    EXPECT_EQ(half(3).unwrap_or(-1), -1);
    EXPECT_EQ(half(4).ok(), Some(2));
    EXPECT_EQ(half(3).err(), Some(str("odd")));
    EXPECT_EQ(half(8).and_then(half).unwrap(), 2);
}

TEST(Result, UnwrapPanics) {
    // The error appears in its debug form, hence the quotes around odd. With expect, the caller's
    // text and a colon replace the fixed sentence in front of it.
    EXPECT_PANIC(half(1).unwrap(), "called `Result::unwrap()` on an `Err` value: \"odd\"");
    EXPECT_PANIC(half(2).unwrap_err(), "called `Result::unwrap_err()` on an `Ok` value: 1");
    EXPECT_PANIC(half(1).expect("halving"), "halving: \"odd\"");
}

// Options and results of plain values are trivially copyable, so they are returned in registers;
// those of owners keep destructors and move assignments that may panic.
static_assert(::std::is_trivially_copyable_v<Option<int>>);
static_assert(::std::is_trivially_copyable_v<Option<const String&>>);
static_assert(::std::is_trivially_copyable_v<Result<u32, kelp::core::num::ParseIntError>>);
static_assert(::std::is_trivially_copyable_v<kelp::core::fmt::Result>);
static_assert(::std::is_trivially_copyable_v<Result<int&, str>>);
static_assert(!::std::is_trivially_copyable_v<Option<String>>);
static_assert(!::std::is_nothrow_destructible_v<Option<String>> && !::std::is_nothrow_destructible_v<Vec<int>> &&
              !::std::is_nothrow_destructible_v<Result<Box<int>, int>> && !::std::is_nothrow_destructible_v<Arc<int>>);
static_assert(!::std::is_nothrow_move_assignable_v<Option<String>> && !::std::is_nothrow_move_assignable_v<Box<int>>);
// Option<String> fails the standard trait in the assertion above yet passes this one, so the two
// cannot stand in for each other.
static_assert(kelp::core::ptr::moves_without_panic<Option<String>> && kelp::core::ptr::moves_without_panic<Vec<int>>);

TEST(Str, LiteralsCompareByBytes) {
    str a = "abc", b = "abd", e;
    EXPECT_EQ(a.len(), 3u);
    EXPECT_TRUE(e.is_empty());
    EXPECT_LT(a, b);
    // A text that is a prefix of another sorts before it.
    EXPECT_LT(str("ab"), a);
    EXPECT_LT(str("z"), str("é"));  // unsigned bytes: 0x7A < 0xC3
    EXPECT_EQ(str("é").len(), 2u);
    EXPECT_EQ(a.as_bytes()[2], 'c');
}

TEST(Cell, GetSetReplace) {
    Cell<int> c(1);
    c.set(2);
    EXPECT_EQ(c.replace(3), 2);
    EXPECT_EQ(c.get(), 3);
}

TEST(RefCell, BorrowRulesAreChecked) {
    RefCell<int> c(1);
    {
        auto a = c.borrow();
        auto b = c.borrow();
        EXPECT_EQ(*a + *b, 2);
        // The try_ form reports the conflict as an error instead of a panic. The guards a and b
        // keep their shared borrows until the block ends.
        EXPECT_TRUE(c.try_borrow_mut().is_err());
    }
    {
        auto m = c.borrow_mut();
        *m = 5;
        EXPECT_TRUE(c.try_borrow().is_err());
    }
    // Succeeds because m went out of scope with its block and released the exclusive borrow.
    EXPECT_EQ(*c.borrow(), 5);
}

TEST(RefCell, ConflictingBorrowsPanic) {
    // The message names the borrow already held, not the one asked for: here m is exclusive, and
    // in the second case r is shared.
    EXPECT_PANIC(
        {
            RefCell<int> c(1);
            auto m = c.borrow_mut();
            auto r = c.borrow();
        },
        "already mutably borrowed");
    EXPECT_PANIC(
        {
            RefCell<int> c(1);
            auto r = c.borrow();
            auto m = c.borrow_mut();
        },
        "already borrowed");
}

}  // namespace
