// Every owner against the panic-safety kit: whichever drop (or copy) panics, nothing leaks, nothing
// is dropped twice and every block is freed with its own layout.
#include "support/panic_safety.h"

using namespace kelp::prelude;
using kelp_test::DropBomb;
using kelp_test::every_copy_panic;
using kelp_test::every_drop_panic;

// Lets a Cow borrow a span of bombs and own a Vec of them.
template <>
struct kelp::alloc::borrow::ToOwned<::std::span<const DropBomb>> {
    using Owned = Vec<DropBomb>;
    // The source is const, so the bombs are copied, and each copy is one more place where a panic
    // can strike.
    static Vec<DropBomb> to_owned(::std::span<const DropBomb> s) { return Vec<DropBomb>::from(s); }
    static ::std::span<const DropBomb> borrow(const Vec<DropBomb>& v) { return v.as_slice(); }
};

namespace {

// Builds n bombs with consecutive values from first, so bombs(2, 10) holds 10 and 11.
Vec<DropBomb> bombs(int n, int first = 0) {
    Vec<DropBomb> v;
    for (int i = 0; i < n; ++i) v.push(DropBomb(first + i));
    return v;
}

TEST(PanicSafety, OptionAndResult) {
    // The lambdas given to the kit capture nothing and create all their owners inside, so every
    // run starts from the same state.
    EXPECT_TRUE(every_drop_panic([] {
        Option<DropBomb> a = Some(DropBomb(1));
        a = Some(DropBomb(2));
        Option<DropBomb> old = a.replace(DropBomb(3));
        Option<DropBomb> copy = a;
        copy = old;
        a.emplace(4);
        Option<DropBomb> taken = a.take();
        // take left a empty, so this assignment fills a None, unlike the earlier ones that replace
        // a live bomb.
        a = ::std::move(taken);
    }));
    EXPECT_TRUE(every_drop_panic([] {
        using R = Result<DropBomb, DropBomb>;
        R r = Ok(DropBomb(1));
        r = Err(DropBomb(2));
        R copy = r;
        r = R(Ok(DropBomb(3)));
        // Here copy holds Err(2) and r holds Ok(3), so the assignment has to end the error and
        // start a value in its place.
        copy = r;
        Option<DropBomb> value = ::std::move(r).ok();
    }));
    EXPECT_TRUE(every_copy_panic([] {
        Option<DropBomb> a = Some(DropBomb(1)), b = Some(DropBomb(2));
        a = b;
        Result<DropBomb, int> r = Ok(DropBomb(3)), s = Ok(DropBomb(4));
        r = s;
    }));
}

struct Base {
    virtual int f() const = 0;
};
// Two bombs in one object mean that when the drop of b panics, a is still waiting to be destroyed.
struct HoldsBombs : Base {
    DropBomb a{1}, b{2};
    int f() const override { return a.value() + b.value(); }
};

TEST(PanicSafety, BoxesOfEveryKind) {
    EXPECT_TRUE(every_drop_panic([] {
        Box<DropBomb> b = Box<DropBomb>::new_(DropBomb(1));
        b = Box<DropBomb>::new_(DropBomb(2));
        DropBomb inner = Box<DropBomb>::new_(DropBomb(3)).into_inner();
        Box<Vec<DropBomb>> many = Box<Vec<DropBomb>>::new_(bombs(3));
    }));
    EXPECT_TRUE(every_drop_panic([] {
        Box<DropBomb[]> s = bombs(3).into_boxed_slice();
        // The new slice has 2 elements and the old one 3, so the old block must be freed with its
        // own length.
        s = bombs(2, 10).into_boxed_slice();
    }));
    EXPECT_TRUE(every_drop_panic([] {
        Box<Any> a = Box<Any>::new_(DropBomb(1));
        // The held type changes from a bomb to a vector, so the old content has to be dropped as
        // what it was. The downcast below succeeds because of this assignment.
        a = Box<Any>::new_(bombs(2));
        Box<Vec<DropBomb>> back = ::std::move(a).downcast<Vec<DropBomb>>().unwrap();
        Box<Dyn<Base>> d = Box<HoldsBombs>::make();
        d = Box<Dyn<Base>>(Box<HoldsBombs>::make());
    }));
    EXPECT_TRUE(every_drop_panic([] {
        BoxFn<int()> f = [b = DropBomb(1)] { return b.value(); };
        f = [v = bombs(2)] { return static_cast<int>(v.len()); };
        BoxFn<int()> once = [b = DropBomb(5)] { return b.value(); };
        (void)::std::move(once).call_once();
    }));
}

TEST(PanicSafety, Arc) {
    EXPECT_TRUE(every_drop_panic([] {
        Arc<Vec<DropBomb>> a = Arc<Vec<DropBomb>>::new_(bombs(3));
        Arc<Vec<DropBomb>> b = a.clone();
        Weak<Vec<DropBomb>> w = a.downgrade();
        // Only a's share of the first vector ends here. b keeps it alive, and as w is declared
        // later and destroyed earlier, the vector goes when b does.
        a = Arc<Vec<DropBomb>>::new_(bombs(2));
        Arc<DropBomb> one = Arc<DropBomb>::make(7);
    }));
}

TEST(PanicSafety, VecEditing) {
    EXPECT_TRUE(every_drop_panic([] {
        Vec<DropBomb> v = bombs(9);
        // The values run 0 to 8 at first. Inserting 20 and removing 1 and 0 leaves 8, 20, 2, 3, 4,
        // 5, 6, 7, as swap_remove fills the gap with the last element. After the split v ends as
        // 8, 20 and tail as 4, 6.
        v.insert(2, DropBomb(20));
        DropBomb r = v.remove(1);
        DropBomb s = v.swap_remove(0);
        Vec<DropBomb> tail = v.split_off(4);
        Option<DropBomb> last = v.pop();
        v.truncate(2);
        tail.retain([](const DropBomb& b) { return b.value() % 2 == 0; });
        Vec<DropBomb> kept = bombs(3, 30);
        kept = ::std::move(v);
        v = ::std::move(tail);
    }));
    EXPECT_TRUE(every_copy_panic([] {
        Vec<DropBomb> v = bombs(3);
        // The slice points into v itself, so its elements must stay readable while v grows.
        v.extend_from_slice(v.as_slice());
        Vec<DropBomb> c = v.clone();
        Vec<DropBomb> f = Vec<DropBomb>::from_elem(DropBomb(1), 3);
    }));
}

// A predicate that panics leaves every element owned once, the unvisited ones after the kept ones.
TEST(PanicSafety, RetainWithAPanickingPredicate) {
    kelp_test::QuietPanics quiet;
    DropBomb::arm(0);
    Vec<DropBomb> v = bombs(6);
    auto r = kelp::std::panic::catch_unwind([&] {
        v.retain([](const DropBomb& b) {
            if (b.value() == 3) kelp::core::panicking::panic("predicate");
            return b.value() % 2 == 0;
        });
    });
    ASSERT_TRUE(r.is_err());
    // 0 and 2 are kept and 1 is dropped before the predicate panics on 3. That leaves 0, 2 and the
    // unvisited 3, 4, 5, closed up without a gap.
    ASSERT_EQ(v.len(), 5u);
    int expect[] = {0, 2, 3, 4, 5};
    for (usize i = 0; i < v.len(); ++i) EXPECT_EQ(v[i].value(), expect[i]);
    v.clear();
    EXPECT_EQ(DropBomb::live(), 0);
    EXPECT_EQ(DropBomb::double_drops(), 0u);
}

TEST(PanicSafety, StringAndCow) {
    EXPECT_TRUE(every_drop_panic([] {
        String s = String::from("grüße");
        // Appends the string to itself, so the source text lies in the buffer that may be
        // reallocated.
        s.push_str(s.as_str());
        String t = s.clone();
        s = ::std::move(t);
        (void)s.pop();
        Cow<str> c = String::from_utf8_lossy(s.as_bytes());
        String owned = ::std::move(c).into_owned();
    }));
    EXPECT_TRUE(every_drop_panic([] {
        Vec<DropBomb> v = bombs(2);
        using C = Cow<::std::span<const DropBomb>>;
        C c = C::borrowed(v.as_slice());
        // c only borrows v here, so to_mut first copies both bombs into a Vec of its own. The push
        // then makes three in c and leaves v with two.
        c.to_mut().push(DropBomb(5));
        C d = c.clone();
        Vec<DropBomb> out = ::std::move(d).into_owned();
    }));
}

}  // namespace
