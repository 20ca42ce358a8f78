// A moved-from owner is a valid empty value, or every use of it panics clearly.
#include "support/support.h"

using namespace kelp::prelude;

namespace {

// Really moves v into a local, since a bare std::move is only a cast and would leave v untouched.
// The caller discards the result, so the old contents are gone before v is inspected.
template <class T>
T moved_from(T& v) {
    T taken = ::std::move(v);
    return taken;
}

TEST(MovedFrom, ContainersAndOptionsAreEmpty) {
    Vec<int> v{1, 2};
    (void)moved_from(v);
    EXPECT_TRUE(v.is_empty());
    v.push(3);
    EXPECT_EQ(v, (Vec<int>{3}));
    String s = String::from("text");
    (void)moved_from(s);
    EXPECT_EQ(s, str(""));
    Option<String> o = Some(String::from("x"));
    (void)moved_from(o);
    // The option becomes None, not Some holding an emptied string.
    EXPECT_TRUE(o.is_none());
    Option<Box<int>> ob = Some(Box<int>::new_(1));
    (void)moved_from(ob);
    EXPECT_TRUE(ob.is_none());
}

TEST(MovedFrom, BoxesAndArcsPanicWhenTheirValueIsReached) {
    Box<int> b = Box<int>::new_(1);
    (void)moved_from(b);
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_PANIC((void)*b, "use of a moved-from Box");
    // Assigning a new box makes the variable usable again.
    b = Box<int>::new_(2);
    EXPECT_EQ(*b, 2);

    Box<Any> a = Box<Any>::new_(5);
    (void)moved_from(a);
    // Questions about the held type have an honest negative answer for an empty box, so they
    // return false, None or Err. type_id has no value to report and panics.
    EXPECT_FALSE(a.is<int>());
    EXPECT_TRUE(a.downcast_ref<int>().is_none());
    EXPECT_TRUE(a.downcast_mut<int>().is_none());
    EXPECT_TRUE(::std::move(a).downcast<int>().is_err());
    EXPECT_PANIC((void)a.type_id(), "use of a moved-from Box");

    Arc<int> r = Arc<int>::new_(1);
    (void)moved_from(r);
    EXPECT_PANIC((void)*r, "use of a moved-from Arc");
    EXPECT_PANIC((void)r.clone(), "use of a moved-from Arc");
    EXPECT_PANIC((void)Arc<int>::strong_count(r), "use of a moved-from Arc");
}

}  // namespace
