#include "support/panic_safety.h"

#include <atomic>
#include <thread>

using namespace kelp::prelude;

namespace {

struct Counted {
    static inline int live = 0;
    int v;
    explicit Counted(int x) : v(x) { ++live; }
    Counted(Counted&& o) noexcept : v(o.v) { ++live; }
    ~Counted() { --live; }
};

TEST(Box, OwnsAndReleases) {
    {
        Box<Counted> b = Box<Counted>::make(3);
        EXPECT_EQ(b->v, 3);
        Box<Counted> moved = ::std::move(b);
        EXPECT_EQ(Counted::live, 1);
    }
    EXPECT_EQ(Counted::live, 0);
}

// Two bases, so that the second one sits at an offset inside the object; no virtual destructor.
struct Named {
    int n = 1;
};
struct Base {
    virtual int f() const = 0;
};
struct Derived : Named, Base {
    ::std::array<u64, 8> pad{};
    Counted c{9};
    int f() const override { return 42; }
};

TEST(BoxDyn, OwnsADerivedValueThroughItsBase) {
    {
        kelp_test::CountingAllocator counting;
        {
            Box<Dyn<Base>> b = Box<Derived>::make();
            EXPECT_EQ(b->f(), 42);
            EXPECT_EQ(sizeof b, 2 * sizeof(void*));
            EXPECT_TRUE(b.is<Derived>());
            EXPECT_FALSE(b.is<Named>());
        }
        EXPECT_EQ(Counted::live, 0);
        // Freed with the size of Derived, not of Base.
        EXPECT_TRUE(counting.balanced());
    }
    Box<Dyn<Base>> b = Box<Dyn<Base>>::new_(Derived());
    Box<Dyn<Base>> moved = ::std::move(b);
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_FALSE(b.is<Derived>());
    EXPECT_PANIC((void)b->f(), "use of a moved-from Box");
    auto back = ::std::move(moved).downcast<Derived>();
    ASSERT_TRUE(back.is_ok());
    EXPECT_EQ(back.value()->c.v, 9);
}

TEST(BoxAny, DowncastsByType) {
    Box<Any> a = Box<Any>::new_(String::from("payload"));
    EXPECT_TRUE(a.is<String>());
    EXPECT_FALSE(a.is<str>());
    EXPECT_TRUE(a.downcast_ref<str>().is_none());
    EXPECT_EQ(a.downcast_ref<String>().unwrap(), str("payload"));
    auto wrong = ::std::move(a).downcast<int>();
    ASSERT_TRUE(wrong.is_err());
    Box<Any> back = ::std::move(wrong).unwrap_err();
    Box<String> s = ::std::move(back).downcast<String>().unwrap();
    EXPECT_EQ(*s, str("payload"));
    {
        Box<Any> c = Box<Any>::new_(Counted(1));
        EXPECT_EQ(Counted::live, 1);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(BoxFn, CallsManyTimesOrOnce) {
    int calls = 0;
    BoxFn<int(int)> f = [&calls](int x) { return x + ++calls; };
    EXPECT_EQ(f(10), 11);
    EXPECT_EQ(f(10), 12);
    Vec<int> captured{1, 2, 3};
    BoxFn<usize()> g = [v = ::std::move(captured)]() { return v.len(); };
    EXPECT_EQ(::std::move(g).call_once(), 3u);
    EXPECT_FALSE(static_cast<bool>(g));
    EXPECT_PANIC(g(), "called an empty BoxFn");
    EXPECT_PANIC(BoxFn<void()>().call_once(), "called an empty BoxFn");
}

TEST(Arc, CountsAndWeakUpgrade) {
    Arc<Counted> a = Arc<Counted>::make(7);
    Arc<Counted> b = a.clone();
    EXPECT_EQ(Arc<Counted>::strong_count(a), 2u);
    EXPECT_TRUE(a.get_mut().is_none());
    Weak<Counted> w = a.downgrade();
    EXPECT_EQ(Arc<Counted>::weak_count(a), 1u);
    EXPECT_EQ(w.upgrade().unwrap()->v, 7);
    { Arc<Counted> drop_a = ::std::move(a); }
    { Arc<Counted> drop_b = ::std::move(b); }
    EXPECT_EQ(Counted::live, 0);
    EXPECT_TRUE(w.upgrade().is_none());
}

// Assigning from a value that the target itself owns (walking a chain: `cur = std::move(inner)`):
// the new value is taken before the old one, and with it the source, is released.
TEST(Box, AssignFromValueItOwns) {
    using Link = Option<Box<Any>>;
    {
        Link cur = Some(Box<Any>::new_(Link(Box<Any>::new_(Link(Box<Any>::new_(Counted(3)))))));
        cur = ::std::move(*cur->downcast_mut<Link>().unwrap());
        cur = ::std::move(*cur->downcast_mut<Link>().unwrap());
        EXPECT_EQ(cur->downcast_ref<Counted>().unwrap().v, 3);

        Box<Any> any = Box<Any>::new_(Box<Any>::new_(Counted(4)));
        any = ::std::move(any.downcast_mut<Box<Any>>().unwrap());
        EXPECT_EQ(any.downcast_ref<Counted>().unwrap().v, 4);

        Box<Box<Any>> b = Box<Box<Any>>::new_(Box<Any>::new_(Box<Box<Any>>::new_(Box<Any>::new_(Counted(5)))));
        b = ::std::move(b->downcast_mut<Box<Box<Any>>>().unwrap());
        EXPECT_EQ((*b).downcast_ref<Counted>().unwrap().v, 5);

        Vec<Box<Any>> v;
        v.push(Box<Any>::new_(Vec<Box<Any>>{}));
        v[0].downcast_mut<Vec<Box<Any>>>().unwrap().push(Box<Any>::new_(Counted(6)));
        v = ::std::move(v[0].downcast_mut<Vec<Box<Any>>>().unwrap());
        ASSERT_EQ(v.len(), 1u);
        EXPECT_EQ(v[0].downcast_ref<Counted>().unwrap().v, 6);

        Arc<Box<Any>> a = Arc<Box<Any>>::new_(Box<Any>::new_(Arc<Box<Any>>::new_(Box<Any>::new_(Counted(7)))));
        a = ::std::move(a.get_mut().unwrap().downcast_mut<Arc<Box<Any>>>().unwrap());
        EXPECT_EQ((*a).downcast_ref<Counted>().unwrap().v, 7);
        EXPECT_EQ(Counted::live, 5);
    }
    EXPECT_EQ(Counted::live, 0);
}

// A copy that panics once `copies_left` runs out; the leak checker of the sanitizer build sees a
// block that a failed construction did not free.
struct FailingCopy {
    static inline int live = 0;
    static inline int copies_left = 0;
    FailingCopy() { ++live; }
    FailingCopy(const FailingCopy&) {
        if (copies_left-- == 0) kelp::core::panicking::panic("copy failed");
        ++live;
    }
    ~FailingCopy() { --live; }
};

TEST(Box, ConstructionThatPanicsLeaksNothing) {
    FailingCopy proto;
    FailingCopy::copies_left = 0;
    EXPECT_PANIC(Box<FailingCopy>::make(proto), "copy failed");
    FailingCopy::copies_left = 0;
    EXPECT_PANIC(Arc<FailingCopy>::make(proto), "copy failed");
    FailingCopy::copies_left = 1;  // the capture succeeds, the copy into the box fails
    EXPECT_PANIC((BoxFn<void()>([proto] { (void)proto; })), "copy failed");
    FailingCopy::copies_left = 2;
    EXPECT_PANIC(Vec<FailingCopy>::from_elem(proto, 5), "copy failed");
    EXPECT_EQ(FailingCopy::live, 1);
}

// Another thread downgrades its Arc and drops it while `get_mut` looks: at no moment is this Arc
// the only reference (a second Arc, then a Weak), so `get_mut` must never succeed. Plain loads of
// the two counts could see "no weak" before the downgrade and "one strong" after the drop.
TEST(Arc, GetMutNeverSucceedsWhileAnotherThreadDowngrades) {
    int wrongly_unique = 0;
    for (int round = 0; round < 20000; ++round) {
        Arc<int> mine = Arc<int>::new_(1);
        Arc<int> theirs = mine.clone();
        Option<Weak<int>> weak;
        ::std::atomic<bool> go{false};
        ::std::thread t([&] {
            while (!go.load(::std::memory_order_acquire)) {
            }
            weak.emplace(theirs.downgrade());
            Arc<int> dropped = ::std::move(theirs);
        });
        go.store(true, ::std::memory_order_release);
        for (int k = 0; k < 50; ++k) wrongly_unique += mine.get_mut().is_some();
        t.join();
        ASSERT_EQ(Arc<int>::weak_count(mine), 1u);
    }
    EXPECT_EQ(wrongly_unique, 0);
}

}  // namespace
