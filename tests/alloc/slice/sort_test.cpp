/*
 * Checks that the slice sort is stable, cheap on ordered input and sparing with memory, and that
 * it loses no element when a comparison panics or contradicts itself. Keys are tagged with their
 * input position but compared by key alone, so a reordered tie shows up against std::stable_sort.
 * The panic, inconsistency and comparison-count checks are shared helpers that receive the sort as
 * a callable.
 */
#include "alloc/src/slice/slice.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/sort_inputs.h"
#include "support/support.h"

using namespace kelp::prelude;
using kelp_test::make_input;
using kelp_test::Pattern;
using kelp_test::pattern_name;

namespace {

// The sort under test, as the shared checks call it.
const auto SORT = [](auto& v, auto less) { kelp::sort_by(v, less); };

using Item = ::std::pair<u64, u32>;  // (key, input position)

bool key_less(const Item& a, const Item& b) { return a.first < b.first; }

::std::vector<Item> tag(const ::std::vector<u64>& keys) {
    ::std::vector<Item> v;
    // key_less ignores the position, but the pair's own equality includes it, so two swapped ties
    // make the final comparison fail.
    for (size_t i = 0; i < keys.size(); ++i) v.emplace_back(keys[i], static_cast<u32>(i));
    return v;
}

// Equal keys must keep their input order: comparing against std::stable_sort checks both.
TEST(MergeSort, MatchesStdStableSortOnEveryPattern) {
    ::std::vector<size_t> lengths;
    // Every length up to 22 is tried, which covers both sides of the 20-element limit for sorting
    // in place.
    for (size_t n = 0; n <= 22; ++n) lengths.push_back(n);
    for (size_t n : {30, 64, 65, 100, 257, 1000, 4097, 10000, 100000}) lengths.push_back(n);
    for (Pattern p : kelp_test::ALL_PATTERNS) {
        for (size_t n : lengths) {
            for (unsigned seed = 0; seed < (n <= 300 ? 4u : 1u); ++seed) {
                auto keys = make_input(p, n, seed);
                // For n = 100 the keys fall in 0..26, so about four elements share each one. The +
                // 2 keeps the divisor above zero when n is less than 4.
                for (auto& k : keys) k %= (n / 4 + 2);  // many equal keys
                auto v = tag(keys);
                auto want = v;
                ::std::stable_sort(want.begin(), want.end(), key_less);
                kelp::sort_by(v, key_less);
                ASSERT_EQ(v, want) << pattern_name(p) << " n=" << n << " seed=" << seed;
            }
        }
    }
    auto big = tag(make_input(Pattern::Random, 1000000, 2));
    for (auto& x : big) x.first %= 1000;
    auto want = big;
    ::std::stable_sort(want.begin(), want.end(), key_less);
    kelp::sort_by(big, key_less);
    EXPECT_EQ(big, want);
}

TEST(MergeSort, EveryPermutationOfAMultisetStaysStable) {
    ::std::vector<u64> keys{0, 0, 1, 1, 1, 2, 3, 3};
    // The keys must start in sorted order, because next_permutation stops after the last
    // arrangement. It visits 8! / (2! * 3! * 2!) = 1680 distinct ones.
    do {
        auto v = tag(keys);
        auto want = v;
        ::std::stable_sort(want.begin(), want.end(), key_less);
        kelp::sort_by(v, key_less);
        ASSERT_EQ(v, want);
    } while (::std::next_permutation(keys.begin(), keys.end()));
}

// A sorted or strictly descending slice is one run: one comparison per element, no merge.
TEST(MergeSort, OneRunCostsOnePass) {
    // Only neighbours are compared, so n elements cost n - 1 calls. All-equal input also counts as
    // a single run.
    EXPECT_EQ(kelp_test::count_comparisons(make_input(Pattern::Sorted, 10000, 0), SORT), 9999u);
    EXPECT_EQ(kelp_test::count_comparisons(make_input(Pattern::Reversed, 1000, 0), SORT), 999u);
    EXPECT_EQ(kelp_test::count_comparisons(make_input(Pattern::AllEqual, 1000, 0), SORT), 999u);
    // Descending but with ties: not one strictly descending run, so equal keys must not swap.
    ::std::vector<u64> keys;
    // Builds 500, 500, 499, 499 and so on down to 1, 1. Reversing that as one run would swap each
    // tied pair.
    for (u64 k = 500; k > 0; --k) keys.insert(keys.end(), {k, k});
    auto v = tag(keys);
    auto want = v;
    ::std::stable_sort(want.begin(), want.end(), key_less);
    kelp::sort_by(v, key_less);
    EXPECT_EQ(v, want);
}

// Up to 20 elements the sort works in place; above, it takes one scratch block and the run stack,
// and gives both back.
TEST(MergeSort, AllocatesOnlyAboveTwentyElements) {
    for (size_t n : {0, 1, 2, 20, 21, 1000}) {
        auto v = make_input(Pattern::Random, n, 4);
        kelp_test::CountingAllocator counting;
        kelp::sort(v);
        EXPECT_EQ(counting.allocations(), n <= 20 ? 0u : 2u) << "n=" << n;
        EXPECT_TRUE(counting.balanced());
        EXPECT_TRUE(::std::is_sorted(v.begin(), v.end()));
    }
    kelp_test::CountingAllocator counting;
    auto v = make_input(Pattern::Random, 100, 4);
    // The unstable sort takes no scratch block even at 100 elements. The input's own buffer is not
    // seen by the counter, although it is created after it.
    kelp::sort_unstable(v);
    EXPECT_EQ(counting.allocations(), 0u);
}

TEST(MergeSort, PanickingComparisonKeepsEveryElement) {
    kelp_test::check_panicking_comparison<true>(SORT);
    kelp_test::check_panicking_comparison<false>(SORT);
}

TEST(MergeSort, InconsistentComparisonKeepsElements) {
    kelp_test::check_inconsistent_comparison(SORT);
}

TEST(MergeSort, AcceptsRangesComparisonsAndKeys) {
    Vec<i32> v{5, -1, 3, 3, 0};
    kelp::sort(v);
    EXPECT_EQ(v, (Vec<i32>{-1, 0, 3, 3, 5}));
    ::std::vector<::std::string> s{"kiwi", "fig", "banana", "pear", "date"};
    // The lengths are 4, 3, 6, 4, 4, so kiwi, pear and date tie and must stay in that order.
    kelp::sort_by_key(s, [](const ::std::string& x) { return x.size(); });
    EXPECT_EQ(s, (::std::vector<::std::string>{"fig", "kiwi", "pear", "date", "banana"}));
    // A comparison may return an ordering instead of a bool. Swapping the operands sorts
    // descending, and the span sorts s itself.
    kelp::sort_by(::std::span<::std::string>(s), [](const ::std::string& x, const ::std::string& y) {
        return y <=> x;
    });
    EXPECT_EQ(s, (::std::vector<::std::string>{"pear", "kiwi", "fig", "date", "banana"}));
}

}  // namespace
