// The modification checks of debug builds, switched on here whatever the build type. The map types
// used here appear in no other test, so their instances all carry the checks.
#define KELP_CHECK_ITERATORS 1
#include "alloc/src/collections/btree/btree.h"

#include "support/support.h"

using namespace kelp::prelude;

namespace {

struct Id {
    int v;
    friend auto operator<=>(const Id&, const Id&) = default;
};

TEST(BTreeMapChecks, ChangingTheMapInvalidatesIteratorsAndEntries) {
    BTreeMap<Id, Id> m;
    for (int i = 0; i < 50; ++i) m.insert({i}, {i});
    auto it = m.iter();
    it.next();
    m.get_mut(Id{3})->v = 30;  // values may change
    it.next();
    m.insert({100}, {0});
    EXPECT_PANIC(it.next(), "BTreeMap changed while an iterator or entry was live");
    EXPECT_PANIC(
        {
            for (auto [k, v] : m) {
                if (k.v == 10) m.remove(Id{20});
            }
        },
        "BTreeMap changed while an iterator or entry was live");
    auto e = m.entry({200});
    m.remove(Id{1});
    EXPECT_PANIC(e.or_insert({1}), "BTreeMap changed while an iterator or entry was live");
    auto moved_from = m.iter();
    BTreeMap<Id, Id> other = ::std::move(m);
    EXPECT_PANIC(moved_from.next(), "BTreeMap changed while an iterator or entry was live");
    auto fresh = other.iter();
    EXPECT_TRUE(fresh.next().is_some());
}

}  // namespace
