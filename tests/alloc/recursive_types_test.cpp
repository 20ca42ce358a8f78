// Types that hold owners of themselves: the owners must ask nothing of the element type outside
// function bodies, and no noexcept condition may depend on it.
#include "support/panic_safety.h"

using namespace kelp::prelude;

namespace {

struct Node {
    int v;
    Option<Box<Node>> next;
};

struct Tree {
    int v = 0;
    Vec<Tree> kids;
};

struct Shared {
    int v;
    Option<Arc<Shared>> next;
};

struct Expr;
using Parsed = Result<Box<Expr>, String>;
struct Expr {
    int leaf = 0;
    Vec<Parsed> args;
    Option<Box<Expr>> rest;
};

// Both: an owned function and a boxed slice of the type itself.
struct Handler {
    BoxFn<int(const Handler&)> on;
    Box<Handler[]> children;
};

static_assert(sizeof(Option<Box<Node>>) == sizeof(void*), "None is the null box");
static_assert(sizeof(Box<Node>) == sizeof(void*));

int sum(const Tree& t) {
    int s = t.v;
    for (const Tree& k : t.kids) s += sum(k);
    return s;
}

TEST(RecursiveTypes, ListTreeSharedAndResultsBuildWalkAndDrop) {
    kelp_test::CountingAllocator counting;
    {
        Option<Box<Node>> head;
        for (int i = 0; i < 5; ++i) head = Some(Box<Node>::new_(Node{i, ::std::move(head)}));
        int total = 0, count = 0;
        for (const Option<Box<Node>>* cur = &head; cur->is_some(); cur = &(**cur)->next) {
            total += (**cur)->v;
            ++count;
        }
        EXPECT_EQ(count, 5);
        EXPECT_EQ(total, 10);
        // Walking down by assignment from a value the target owns.
        head = ::std::move(head.as_mut().unwrap()->next);
        EXPECT_EQ(head.as_ref().unwrap()->v, 3);

        Tree t{1, {}};
        t.kids.push(Tree{2, {}});
        t.kids.push(Tree{3, {}});
        t.kids[0].kids.push(Tree{4, {}});
        EXPECT_EQ(sum(t), 10);

        Arc<Shared> tail = Arc<Shared>::new_(Shared{2, None});
        Arc<Shared> front = Arc<Shared>::new_(Shared{1, Some(tail.clone())});
        EXPECT_EQ(front->next.as_ref().unwrap()->v, 2);
        EXPECT_EQ(Arc<Shared>::strong_count(tail), 2u);

        Expr e;
        e.args.push(Parsed(Ok(Box<Expr>::new_(Expr{7, {}, None}))));
        e.args.push(Parsed(Err(String::from("bad"))));
        e.rest = Some(Box<Expr>::new_(Expr{}));
        EXPECT_EQ(e.args[0].value()->leaf, 7);
        EXPECT_EQ(e.args[1].error(), str("bad"));

        Handler h{[](const Handler& self) { return static_cast<int>(self.children.len()); },
                  Vec<Handler>::with_capacity(0).into_boxed_slice()};
        EXPECT_EQ(h.on(h), 0);
    }
    EXPECT_TRUE(counting.balanced());
}

}  // namespace
