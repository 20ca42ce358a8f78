/*
 * Tests the B-tree map through its public calls and by looking straight into its nodes. Small maps
 * built in a chosen insertion order pin down where nodes split, lend and merge, while long random
 * runs compare the map with std::map and check the tree's structure after each step. Other tests
 * count allocations, or make comparisons, copies and destructors panic, to show what the map keeps
 * and frees. The maps under allocation counting live in an inner scope, so that they are destroyed
 * before the final balance is read.
 */
#include "alloc/src/collections/btree/btree.h"

#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/panic_safety.h"
#include "support/sort_inputs.h"
#include "support/support.h"

using namespace kelp::prelude;
using kelp_test::CountingAllocator;
using kelp_test::DropBomb;
namespace node = kelp::alloc::collections::btree::node;

namespace {

// Walks the whole tree: equal leaf depth, fill between 5 (but at the root) and 11, parent links
// and positions, strictly increasing keys, and a pair count equal to len().
template <class K, class V>
struct Checker {
    ::testing::AssertionResult failure = ::testing::AssertionSuccess();
    // The key visited last, carried from node to node so that order is also checked across node
    // borders. It points into the tree, so the map must not change during a walk.
    const K* prev = nullptr;
    usize count = 0;

    // Keeps the first failure: a child's return does not stop its parent's loop, and later
    // findings must not replace the original reason.
    void fail(const ::std::string& why) {
        if (failure) failure = ::testing::AssertionFailure() << why;
    }
    // Visits in key order: child i, then pair i, and after the last pair one more child. For a
    // root holding 7 that is the left leaf, 7, then the right leaf.
    void walk(node::NodeRef<K, V> n, bool is_root) {
        usize len = n.len();
        // Checked before anything is read by index, since a larger length would run past the
        // node's arrays.
        if (len > node::CAPACITY) return fail("node over capacity");
        if (!is_root && len < node::MIN_LEN) return fail("non-root node with " + ::std::to_string(len) + " pairs");
        for (usize i = 0; i <= len; ++i) {
            if (n.height > 0) {
                node::NodeRef<K, V> c = n.descend(i);
                if (c.node->parent != n.internal() || c.node->parent_idx != i) return fail("bad parent link");
                walk(c, false);
            }
            if (i < len) {
                const K* k = n.node->key(i);
                if (prev != nullptr && !(*prev < *k)) return fail("keys out of order");
                prev = k;
                ++count;
            }
        }
    }
};

// Accepts two shapes of empty map: no root at all, or a root leaf without pairs, which passes
// because the minimum fill is not asked of the root.
template <class K, class V>
::testing::AssertionResult valid(const BTreeMap<K, V>& m) {
    node::NodeRef<K, V> root = m.root_node();
    if (root.node == nullptr) {
        if (m.len() != 0) return ::testing::AssertionFailure() << "no root but len " << m.len();
        return ::testing::AssertionSuccess();
    }
    if (root.node->parent != nullptr) return ::testing::AssertionFailure() << "root has a parent";
    Checker<K, V> c;
    c.walk(root, true);
    if (!c.failure) return c.failure;
    if (c.count != m.len()) return ::testing::AssertionFailure() << "len " << m.len() << " but " << c.count << " pairs";
    return ::testing::AssertionSuccess();
}

// Copies the keys of this one node, not those of its children, so a test can compare a single
// node's content.
template <class K, class V>
::std::vector<K> node_keys(node::NodeRef<K, V> n) {
    ::std::vector<K> out;
    for (usize i = 0; i < n.len(); ++i) out.push_back(*n.node->key(i));
    return out;
}
using Keys = ::std::vector<int>;

// Inserts in the order given, which decides the shape of the tree; a sorted and a reversed list of
// the same keys split differently. Each value is ten times its key.
BTreeMap<int, int> map_of(::std::initializer_list<int> keys) {
    BTreeMap<int, int> m;
    for (int k : keys) m.insert(k, k * 10);
    return m;
}

// Random operations against std::map, with the invariants checked after each one.
template <class Key, class MakeKey>
void run_model(unsigned seed, int ops, u64 key_range, MakeKey make_key) {
    ::std::mt19937_64 rng(seed);
    BTreeMap<Key, u64> m;
    ::std::map<u64, u64> model;
    for (int step = 0; step < ops; ++step) {
        // Both numbers are drawn on every step, whichever operation follows; v serves as the value
        // and its parity also picks variants below.
        u64 k = rng() % key_range, v = rng();
        switch (rng() % 10) {
            case 0:
            case 1:
            case 2: {
                // A repeated key hands back the value it displaced, which has to be the one the
                // model still holds, so the model is updated afterwards.
                Option<u64> old = m.insert(make_key(k), v);
                auto it = model.find(k);
                ASSERT_EQ(old.is_some(), it != model.end());
                if (old.is_some()) {
                    ASSERT_EQ(*old, it->second);
                }
                model[k] = v;
                break;
            }
            case 3:
            case 4: {
                Option<u64> got = m.remove(make_key(k));
                auto it = model.find(k);
                ASSERT_EQ(got.is_some(), it != model.end());
                if (it != model.end()) {
                    ASSERT_EQ(*got, it->second);
                    model.erase(it);
                }
                break;
            }
            case 5: {
                Option<const u64&> got = m.get(make_key(k));
                auto it = model.find(k);
                ASSERT_EQ(got.is_some(), it != model.end());
                if (got.is_some()) {
                    ASSERT_EQ(*got, it->second);
                }
                break;
            }
            case 6: {
                auto e = m.entry(make_key(k));
                ASSERT_EQ(e.is_occupied(), model.count(k) == 1);
                // An occupied entry is removed for even v and modified for odd v.
                if (e.is_occupied() && v % 2 == 0) {
                    auto [rk, rv] = e.occupied().remove_entry();
                    ASSERT_EQ(rv, model[k]);
                    model.erase(k);
                } else {
                    // For an occupied entry the value is incremented and v goes unused; for a
                    // vacant one v is stored without the increment. A stored 4 becomes 5, while a
                    // new key gets exactly v.
                    e.and_modify([](u64& x) { ++x; }).or_insert(v);
                    if (model.count(k)) {
                        ++model[k];
                    } else {
                        model[k] = v;
                    }
                }
                break;
            }
            case 7: {
                // Odd v pops the smallest key, even v the largest; the model below picks its end
                // by the same parity.
                auto a = v % 2 ? m.pop_first() : m.pop_last();
                ASSERT_EQ(a.is_some(), !model.empty());
                if (a.is_some()) {
                    // The model is not empty here, as the assertion above tied that to a pair
                    // having been popped, so stepping back from end() is valid.
                    auto it = v % 2 ? model.begin() : ::std::prev(model.end());
                    ASSERT_EQ(a->second, it->second);
                    model.erase(it);
                }
                break;
            }
            case 8: {
                // Both ends at once until they meet.
                auto it = m.iter();
                auto fwd = model.begin();
                auto back = model.rbegin();
                ASSERT_EQ(it.len(), model.size());
                for (usize taken = 0; taken < model.size(); ++taken) {
                    // Every third pair comes from the back. With five pairs the order is first,
                    // second, fifth, third, fourth.
                    if (taken % 3 == 2) {
                        auto p = it.next_back();
                        ASSERT_TRUE(p.is_some());
                        ASSERT_EQ(p->second, back->second);
                        ++back;
                    } else {
                        auto p = it.next();
                        ASSERT_TRUE(p.is_some());
                        ASSERT_EQ(p->second, fwd->second);
                        ++fwd;
                    }
                    // The lower bound must fall by one per pair from either end: with five pairs
                    // it is 4 after the first.
                    ASSERT_EQ(it.size_hint().first, model.size() - taken - 1);
                }
                // Once the two ends have met, neither may cross over and hand out a pair again.
                ASSERT_TRUE(it.next().is_none());
                ASSERT_TRUE(it.next_back().is_none());
                break;
            }
            case 9: {
                auto first = m.first_key_value();
                auto last = m.last_key_value();
                ASSERT_EQ(first.is_some(), !model.empty());
                if (!model.empty()) {
                    ASSERT_EQ(first->second, model.begin()->second);
                    ASSERT_EQ(last->second, model.rbegin()->second);
                }
                break;
            }
        }
        ASSERT_EQ(m.len(), model.size());
        ASSERT_TRUE(valid(m)) << "step " << step;
    }
    // The lengths were found equal after the last step, so the model's iterator stays in range
    // during this final pass.
    auto it = model.begin();
    for (auto [k, v] : m) {
        ASSERT_EQ(v, it->second);
        ++it;
    }
}

TEST(BTreeMap, RandomOperationsMatchStdMap) {
    for (unsigned seed = 0; seed < 4; ++seed) {
        // Seeds 0 and 1 use 300 keys, so repeated keys are frequent; the other two spread over
        // 3000. A failed assertion ends the run it occurs in, and the next seed still starts.
        run_model<u64>(seed, 6000, seed < 2 ? 300 : 3000, [](u64 k) { return k; });
    }
    // Keys moved bytewise (String) and by their constructor (std::string).
    run_model<String>(7, 3000, 500, [](u64 k) { return KELP_FORMAT("key{:05}", k); });
    // The zero padding makes text order agree with the numeric order of the model: 00009 sorts
    // before 00010, whereas 9 would sort after 10.
    run_model<::std::string>(8, 3000, 500, [](u64 k) {
        // The text needs 18 characters, five digits and the terminator, 24 bytes in all.
        char buf[32];
        ::snprintf(buf, sizeof buf, "a long enough key %05llu", static_cast<unsigned long long>(k));
        return ::std::string(buf);
    });
}

// The split points: an insertion at edge 11 of a full leaf splits at pair 6, one at edge 0 at
// pair 4; either way both halves end with at least 5 pairs.
TEST(BTreeMap, InsertionSplitsAtThePairTheEdgeSelects) {
    auto up = map_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    EXPECT_EQ(up.root_node().height, 0u);
    // The full leaf holds 1 to 11 and 12 belongs at edge 11. Pair 6, counted from zero, is key 7
    // and moves up; 8 to 11 go right and 12 joins them.
    up.insert(12, 120);
    auto root = up.root_node();
    ASSERT_EQ(root.height, 1u);
    EXPECT_EQ(node_keys(root), (Keys{7}));
    EXPECT_EQ(node_keys(root.descend(0)), (Keys{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(node_keys(root.descend(1)), (Keys{8, 9, 10, 11, 12}));

    // When 1 arrives the leaf holds 2 to 12. Pair 4 is key 6 and moves up, leaving 2 to 5 on the
    // left for 1 to join.
    auto down = map_of({12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    root = down.root_node();
    EXPECT_EQ(node_keys(root), (Keys{6}));
    EXPECT_EQ(node_keys(root.descend(0)), (Keys{1, 2, 3, 4, 5}));
    EXPECT_EQ(node_keys(root.descend(1)), (Keys{7, 8, 9, 10, 11, 12}));

    // Edges 5 and 6 split at the centre pair, into the left and the right half.
    auto mid5 = map_of({0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11});
    // Key 5 belongs at edge 5. The centre pair, index 5, is key 6; it moves up and 5 ends the left
    // half.
    mid5.insert(5, 0);
    EXPECT_EQ(node_keys(mid5.root_node()), (Keys{6}));
    auto mid6 = map_of({0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11});
    // Here index 5 is key 5, which moves up, and the new 6 becomes the first key of the right
    // half.
    mid6.insert(6, 0);
    EXPECT_EQ(node_keys(mid6.root_node()), (Keys{5}));
    EXPECT_EQ(node_keys(mid6.root_node().descend(1)), (Keys{6, 7, 8, 9, 10, 11}));
}

// The hand-written ordering supplies no equality operator, so two keys count as the same when
// neither orders before the other, whatever their tags.
struct TaggedKey {
    int k;
    int tag;  // not part of the order
    friend auto operator<=>(const TaggedKey& a, const TaggedKey& b) { return a.k <=> b.k; }
};

TEST(BTreeMap, InsertingAnExistingKeyKeepsTheStoredKey) {
    BTreeMap<TaggedKey, int> m;
    EXPECT_TRUE(m.insert({1, 100}, 10).is_none());
    Option<int> old = m.insert({1, 200}, 20);
    EXPECT_EQ(old, Some(10));
    EXPECT_EQ(m.len(), 1u);
    auto kv = m.first_key_value();
    // The tag tells which key object is stored: the value was replaced by 20, but the second key
    // with tag 200 was not kept.
    EXPECT_EQ(kv->first.tag, 100);
    EXPECT_EQ(kv->second, 20);
}

// Removal from a leaf left with 4 pairs: a left sibling with 7 lends one, one with 5 merges; a
// leftmost leaf uses its right sibling.
TEST(BTreeMap, RemovalStealsOrMergesWithASibling) {
    // The twelfth key splits the leaf into 2..12, 14 and 16..24; the final 1 then raises the left
    // leaf to seven pairs.
    auto m = map_of({2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 1});
    auto root = m.root_node();
    ASSERT_EQ(node_keys(root), (Keys{14}));
    ASSERT_EQ(node_keys(root.descend(0)).size(), 7u);
    // The right leaf drops to 4 pairs. Merging would need 7 + 1 + 4 = 12, over the capacity of 11,
    // so 12 moves up into the root and 14 comes down.
    EXPECT_EQ(m.remove(24), Some(240));
    root = m.root_node();
    EXPECT_EQ(node_keys(root), (Keys{12}));
    EXPECT_EQ(node_keys(root.descend(0)), (Keys{1, 2, 4, 6, 8, 10}));
    EXPECT_EQ(node_keys(root.descend(1)), (Keys{14, 16, 18, 20, 22}));

    auto d = map_of({12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});  // 1..5 | 6 | 7..12
    // The right leaf goes from 6 pairs to 5, still the permitted minimum, so nothing is
    // rebalanced.
    d.remove(12);
    EXPECT_EQ(d.root_node().height, 1u);
    // Now the right leaf has 4 pairs and the left one 5; with the separator that makes 10, which
    // fits in one node.
    d.remove(11);
    ASSERT_EQ(d.root_node().height, 0u) << "the merge empties the root, which gives way to its child";
    EXPECT_EQ(node_keys(d.root_node()), (Keys{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(valid(d));

    auto l = map_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});  // 1..6 | 7 | 8..13
    l.remove(1);
    l.remove(2);  // 4 left, right sibling holds 6: 4 + 1 + 6 = 11 fits, merge
    EXPECT_EQ(node_keys(l.root_node()), (Keys{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    auto r = map_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});  // 1..6 | 7 | 8..14
    r.remove(1);
    // A merge would need 4 + 1 + 7 = 12 pairs. Instead the separator 7 comes down into the left
    // leaf and 8 takes its place.
    r.remove(2);  // right sibling holds 7: steal one
    EXPECT_EQ(node_keys(r.root_node()), (Keys{8}));
    EXPECT_EQ(node_keys(r.root_node().descend(0)), (Keys{3, 4, 5, 6, 7}));
}

TEST(BTreeMap, RemovingAnInternalKeyPromotesItsPredecessor) {
    auto m = map_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});  // 1..6 | 7 | 8..12
    // The left leaf gives up its last key, 6, to fill the gap in the root and keeps 5 pairs, so no
    // rebalancing follows.
    EXPECT_EQ(m.remove(7), Some(70));
    EXPECT_EQ(node_keys(m.root_node()), (Keys{6}));
    EXPECT_EQ(node_keys(m.root_node().descend(0)), (Keys{1, 2, 3, 4, 5}));
    EXPECT_TRUE(valid(m));
    // Deeper: removals of internal keys with rebalancing below them.
    BTreeMap<int, int> big;
    for (int i = 0; i < 2000; ++i) big.insert(i, i);
    for (int round = 0; round < 200; ++round) {
        // The key is copied out before the removal, because the pointer refers to a slot in the
        // node that is about to change. With 1800 pairs left at the end, the root is never empty
        // here.
        int k = *big.root_node().node->key(0);
        EXPECT_EQ(big.remove(k), Some(k));
        ASSERT_TRUE(valid(big));
    }
}

TEST(BTreeMap, EmptyingALargeMapFreesAllButTheRootLeaf) {
    ::std::vector<u64> keys(20000);
    // 7919 shares no factor with 20000, so this yields each number below 20000 exactly once, out
    // of order. Every insertion is therefore new and every removal finds its key.
    for (u64 i = 0; i < keys.size(); ++i) keys[i] = i * 7919 % 20000;
    CountingAllocator counting;
    {
        BTreeMap<u64, u64> m;
        for (u64 k : keys) m.insert(k, k);
        // Makes sure that the removals have several levels to collapse.
        EXPECT_GT(m.root_node().height, 2u);
        ::std::shuffle(keys.begin(), keys.end(), ::std::mt19937(3));
        for (u64 k : keys) ASSERT_EQ(m.remove(k), Some(k));
        EXPECT_EQ(m.len(), 0u);
        EXPECT_TRUE(m.iter().next().is_none());
        EXPECT_EQ(m.root_node().height, 0u);
        // The last removal leaves the root leaf in place, so one block stays allocated until the
        // map is destroyed.
        EXPECT_EQ(counting.live_blocks(), 1u);
    }
    EXPECT_TRUE(counting.balanced());
}

TEST(BTreeMap, EntryAllocatesTheRootEvenWhenUnused) {
    CountingAllocator counting;
    {
        BTreeMap<u64, u64> m;
        // A new map allocates nothing, and iterating over it has to cope with the absent root.
        EXPECT_EQ(counting.allocations(), 0u);
        EXPECT_TRUE(m.iter().next().is_none());
        { auto e = m.entry(5); }
        EXPECT_EQ(counting.live_blocks(), 1u);
        EXPECT_EQ(m.len(), 0u);
        // Checks the other empty shape: a root leaf that exists but holds no pairs.
        EXPECT_TRUE(valid(m));
        EXPECT_EQ(m.entry(5).or_insert(50), 50u);
        // The key is present, so 7 is not stored; the returned reference leads to the stored 50,
        // which becomes 51.
        m.entry(5).or_insert(7) += 1;
        EXPECT_EQ(*m.get(5u), 51u);
        EXPECT_EQ(m.entry(6).or_default(), 0u);
        EXPECT_EQ(m.len(), 2u);
    }
    EXPECT_TRUE(counting.balanced());
}

// Keys whose comparison panics when armed: an insert that fails part-way through its search
// leaves the map as it was.
struct TouchyKey {
    // Zero means disarmed. Set to 3, two comparisons succeed and the third panics, after which the
    // counter is back at zero.
    static inline int countdown = 0;
    int k;
    friend auto operator<=>(const TouchyKey& a, const TouchyKey& b) {
        if (countdown > 0 && --countdown == 0) kelp::core::panicking::panic("comparison failed");
        return a.k <=> b.k;
    }
};

TEST(BTreeMap, PanickingComparisonLeavesTheMapUnchanged) {
    kelp_test::QuietPanics quiet;
    BTreeMap<TouchyKey, int> m;
    // Stores the 150 even keys from 0 to 298, so the four keys tried below are absent: one before
    // the rest, two between neighbours, one after the rest.
    for (int i = 0; i < 300; i += 2) m.insert({i}, i);
    for (int key : {-1, 77, 151, 1000}) {
        // Moves the panic one comparison further on each round, until the search finishes before
        // the countdown does and the insertion succeeds.
        for (int k = 1; k < 40; ++k) {
            TouchyKey::countdown = k;
            auto r = kelp::std::panic::catch_unwind([&] { m.insert({key}, -1); });
            // Must be disarmed before the checks: a successful insertion can leave a remainder,
            // and valid() compares keys as well.
            TouchyKey::countdown = 0;
            ASSERT_TRUE(valid(m));
            if (r.is_ok()) {
                // Takes the key out again, so that the next one also starts from 150 pairs.
                m.remove(TouchyKey{key});
                break;
            }
            ASSERT_EQ(m.len(), 150u);
            ASSERT_TRUE(m.get(TouchyKey{key}).is_none());
        }
    }
    int expect = 0;
    for (auto [k, v] : m) {
        ASSERT_EQ(k.k, expect);
        expect += 2;
    }
}

// A value's destructor panicking at any point of clear(), of dropping a partly consumed IntoIter
// or of dropping the map: every other pair is still dropped and every node freed.
TEST(BTreeMap, PanickingDropsStillDropEverythingAndFreeEveryNode) {
    auto fill = [](BTreeMap<int, DropBomb>& m, int n) {
        // 37 has no factor in common with 300, the size used below, so the keys are all different
        // and no insertion drops an old value.
        for (int i = 0; i < n; ++i) m.insert(i * 37 % n, DropBomb(i));
    };
    EXPECT_TRUE(kelp_test::every_drop_panic([&] {
        BTreeMap<int, DropBomb> m;
        fill(m, 300);
        m.clear();
        EXPECT_TRUE(m.is_empty());
    }));
    EXPECT_TRUE(kelp_test::every_drop_panic([&] {
        BTreeMap<int, DropBomb> m;
        fill(m, 300);
        auto it = ::std::move(m).into_iter();
        // Takes 40 pairs from each end and drops them at once; the other 220 are left to the
        // iterator's destructor.
        for (int i = 0; i < 40; ++i) it.next();
        for (int i = 0; i < 40; ++i) it.next_back();
    }));
    EXPECT_TRUE(kelp_test::every_drop_panic([&] {
        BTreeMap<DropBomb, DropBomb> m;
        // Here the keys can panic as well, so a removal drops a key, a value and the temporary
        // used for the search. 34 pairs are removed and 66 go with the map.
        for (int i = 0; i < 100; ++i) m.insert(DropBomb(i), DropBomb(-i));
        for (int i = 0; i < 100; i += 3) m.remove(DropBomb(i));
    }));
}

TEST(BTreeMap, OwnedIterationFromBothEndsFreesAsItGoes) {
    CountingAllocator counting;
    {
        BTreeMap<int, String> m;
        for (int i = 0; i < 1000; ++i) m.insert(i, KELP_FORMAT("{}", i));
        auto it = ::std::move(m).into_iter();
        EXPECT_TRUE(m.is_empty());
        EXPECT_EQ(it.len(), 1000u);
        int lo = 0, hi = 999;
        // The parity of lo + hi flips with each pair, so the ends take turns: 0, 999, 1, 998. The
        // line below recomputes it before either counter has moved.
        while (auto p = (lo + hi) % 2 ? it.next() : it.next_back()) {
            int want = (lo + hi) % 2 ? lo++ : hi--;
            ASSERT_EQ(p->first, want);
            ASSERT_EQ(p->second, KELP_FORMAT("{}", want));
        }
        // Each end gave 500 pairs, so lo stops at 500 and hi at 499.
        EXPECT_EQ(lo, hi + 1);
        // The iterator is still alive, so the nodes must have been freed by the iteration itself
        // and not by its destructor.
        EXPECT_EQ(counting.live_blocks(), 0u);
    }
    EXPECT_TRUE(counting.balanced());
    BTreeMap<int, String> m;
    m.insert(1, String::from("one"));
    ::std::vector<int> seen;
    for (auto& [k, v] : ::std::move(m).into_iter()) {
        seen.push_back(k);
        // The pair is owned by the iteration, so its value can be moved out through the reference.
        String taken = ::std::move(v);
        EXPECT_EQ(taken, str("one"));
    }
    EXPECT_EQ(seen, (::std::vector<int>{1}));
}

TEST(BTreeMap, IterMutAndGetMutChangeValuesInPlace) {
    auto m = map_of({3, 1, 2});
    // The pair is bound by value but v refers to the stored value, so the map changes: 10, 20, 30
    // become 11, 22, 33.
    for (auto [k, v] : m) v += k;
    auto it = m.iter_mut();
    // The last pair is key 3, whose 33 is doubled to 66.
    it.next_back()->second *= 2;
    EXPECT_EQ(*m.get(3), 66);
    *m.get_mut(1) = 0;
    EXPECT_EQ(KELP_FORMAT("{:?}", m), str("{1: 0, 2: 22, 3: 66}"));
    EXPECT_EQ(KELP_FORMAT("{:#?}", map_of({1})), str("{\n    1: 10,\n}"));
    EXPECT_EQ(KELP_FORMAT("{:?}", BTreeMap<int, int>()), str("{}"));
}

TEST(BTreeMap, LooksUpByAnyTypeOrderedAgainstTheKey) {
    BTreeMap<u64, int> by_number;
    by_number.insert(5, 50);
    by_number.insert(~u64(0), 70);
    EXPECT_EQ(*by_number.get(5), 50);  // an int, compared by value: -1 is not 2^64 - 1
    EXPECT_FALSE(by_number.contains_key(-1));
    EXPECT_TRUE(by_number.contains_key(~u64(0)));

    BTreeMap<String, int> m;
    m.insert(String::from("pear"), 1);
    m.insert(String::from("apple"), 2);
    // The search takes a borrowed str, so no String has to be built for it.
    EXPECT_EQ(*m.get(str("apple")), 2);
    EXPECT_TRUE(m.contains_key(str("pear")));
    EXPECT_FALSE(m.contains_key(str("plum")));
    EXPECT_EQ(m.remove(str("pear")), Some(1));
    auto kv = m.get_key_value(str("apple"));
    EXPECT_EQ(kv->first, str("apple"));
}

TEST(BTreeMap, CloneCopiesDeeplyAndMovesLeaveAnEmptyMap) {
    BTreeMap<int, String> a;
    for (int i = 0; i < 100; ++i) a.insert(i, KELP_FORMAT("v{}", i));
    BTreeMap<int, String> b = a.clone();
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(valid(b));
    // If the clone shared its nodes with the original, this change would show in both maps and
    // they would still compare equal.
    b.get_mut(5)->push_str("!");
    EXPECT_FALSE(a == b);
    BTreeMap<int, String> c = ::std::move(a);
    EXPECT_TRUE(a.is_empty());
    EXPECT_EQ(c.len(), 100u);
    // A moved-from map must remain usable: it starts again from empty, and the assignment below
    // then replaces this single pair.
    a.insert(1, String::from("again"));
    EXPECT_EQ(a.len(), 1u);
    a = ::std::move(c);
    EXPECT_EQ(a.len(), 100u);
}

TEST(BTreeMap, ValuesMovedByTheirConstructorStayIntact) {
    using E = kelp_test::Tracked<false>;
    {
        BTreeMap<u64, E> m;
        // 31 and 500 have no common factor, so 500 different keys are inserted out of order, and
        // removing the even ones leaves 250.
        for (u64 i = 0; i < 500; ++i) m.insert(i * 31 % 500, E(i));
        for (u64 i = 0; i < 500; i += 2) m.remove(i);
        for (auto [k, v] : m) v.check();
        // A value not destroyed at its old place after being moved between slots or nodes would
        // make this count too high.
        EXPECT_EQ(E::live, 250);
    }
    EXPECT_EQ(E::live, 0);
    EXPECT_EQ(E::bad, 0);
}

// Recursive types: a node owning a map of nodes.
struct Tree {
    int value = 0;
    // Tree is still incomplete at this point, so the map must be usable as a member before the
    // size of its value type is known.
    BTreeMap<int, Tree> children;
};

TEST(BTreeMap, HoldsRecursiveTypes) {
    Tree t;
    t.children.insert(1, Tree{});
    t.children.get_mut(1)->children.insert(2, Tree{7, {}});
    EXPECT_EQ(t.children.get(1)->children.get(2)->value, 7);
}

TEST(BTreeMap, EntryAfterUseAndWrongKindPanic) {
    BTreeMap<int, int> m;
    auto e = m.entry(1);
    // Asking for the wrong kind panics without spending the entry, which the insertion on the next
    // line still uses.
    EXPECT_PANIC(e.occupied(), "called `Entry::occupied()` on a vacant entry");
    e.vacant().insert(5);
    EXPECT_PANIC(e.vacant().insert(6), "entry used after its insertion or removal");
    auto o = m.entry(1);
    EXPECT_PANIC(o.vacant(), "called `Entry::vacant()` on an occupied entry");
    // Replacing a value hands back the old one and leaves the entry usable; the removal below is
    // what spends it.
    EXPECT_EQ(o.occupied().insert(9), 5);
    EXPECT_EQ(o.occupied().remove(), 9);
    EXPECT_PANIC(o.occupied().get(), "entry used after its insertion or removal");
    EXPECT_TRUE(m.is_empty());
}

}  // namespace

namespace {

// A clone whose element copy panics half-way frees every node and value it has made so far.
TEST(BTreeMap, ACloneThatPanicsHalfWayLeavesNothingBehind) {
    EXPECT_TRUE(kelp_test::every_copy_panic([] {
        BTreeMap<int, DropBomb> m;
        // The keys are a permutation of 0 to 99, so the map to be cloned has 100 pairs, spread
        // over several nodes.
        for (int i = 0; i < 100; ++i) m.insert(i * 37 % 100, DropBomb(i));
        BTreeMap<int, DropBomb> c = m.clone();
        EXPECT_EQ(c.len(), 100u);
    }));
}

}  // namespace
