#include "core/src/slice/slice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "support/sort_inputs.h"
#include "support/support.h"

using namespace kelp::prelude;
using kelp_test::make_input;
using kelp_test::Pattern;
using kelp_test::pattern_name;

namespace {

// The sort under test, as the shared checks call it.
const auto SORT = [](auto& v, auto less) { kelp::sort_unstable_by(v, less); };

TEST(SortUnstable, EveryPermutationUpToEightElements) {
    for (size_t n = 0; n <= 8; ++n) {
        ::std::vector<int> perm(n);
        ::std::iota(perm.begin(), perm.end(), 0);
        do {
            ::std::vector<int> v = perm;
            kelp::sort_unstable(v);
            ASSERT_TRUE(::std::is_sorted(v.begin(), v.end())) << "n=" << n;
        } while (::std::next_permutation(perm.begin(), perm.end()));
    }
    // Permutations of a multiset exercise the equal-element paths.
    ::std::vector<int> multi{0, 0, 1, 1, 1, 2, 3, 3};
    do {
        ::std::vector<int> v = multi;
        kelp::sort_unstable(v);
        ASSERT_TRUE(::std::is_sorted(v.begin(), v.end()));
    } while (::std::next_permutation(multi.begin(), multi.end()));
}

TEST(SortUnstable, MatchesStdSortOnEveryPattern) {
    ::std::vector<size_t> lengths;
    for (size_t n = 0; n <= 22; ++n) lengths.push_back(n);
    for (size_t n : {49, 50, 51, 100, 255, 256, 257, 300, 1000, 4097, 10000, 100000}) lengths.push_back(n);
    for (Pattern p : kelp_test::ALL_PATTERNS) {
        for (size_t n : lengths) {
            for (unsigned seed = 0; seed < (n <= 300 ? 4u : 1u); ++seed) {
                auto v = make_input(p, n, seed);
                auto want = v;
                ::std::sort(want.begin(), want.end());
                kelp::sort_unstable(v);
                ASSERT_EQ(v, want) << pattern_name(p) << " n=" << n << " seed=" << seed;
            }
        }
    }
    auto big = make_input(Pattern::Random, 1000000, 1);
    auto want = big;
    ::std::sort(want.begin(), want.end());
    kelp::sort_unstable(big);
    EXPECT_EQ(big, want);
}

// The fallback that bounds the worst case, on its own (adversarial input rarely reaches it).
TEST(SortUnstable, HeapsortFallbackSorts) {
    auto less = [](u64 a, u64 b) { return a < b; };
    for (Pattern p : kelp_test::ALL_PATTERNS) {
        for (size_t n : {0, 1, 2, 3, 10, 33, 64, 1000}) {
            auto v = make_input(p, n, 1);
            auto want = v;
            ::std::sort(want.begin(), want.end());
            kelp::core::slice::sort::detail::heapsort(v.data(), v.size(), less);
            ASSERT_EQ(v, want) << pattern_name(p) << " n=" << n;
        }
    }
}

// Sorted and reversed input cost one pass after the pivot choice (which reverses a descending
// slice); equal keys go through the equal partition, also linear.
TEST(SortUnstable, LinearOnSortedReversedAndEqualInput) {
    const size_t n = 10000;
    EXPECT_LE(kelp_test::count_comparisons(make_input(Pattern::Sorted, n, 0), SORT), n + 12);
    EXPECT_LE(kelp_test::count_comparisons(make_input(Pattern::Reversed, n, 0), SORT), n + 12);
    EXPECT_LE(kelp_test::count_comparisons(make_input(Pattern::AllEqual, 100000, 0), SORT), 3 * 100000u);
}

// McIlroy's adversary decides the outcome of each comparison as late as possible so as to make
// every partition as bad as it can; the heapsort fallback keeps the total O(n log n).
TEST(SortUnstable, AdversaryCannotForceQuadraticComparisons) {
    for (size_t n : {1000, 30000}) {
        ::std::vector<size_t> val(n, n);  // n is "gas": not yet decided, above every solid value
        size_t nsolid = 0, candidate = 0, calls = 0;
        ::std::vector<size_t> idx(n);
        ::std::iota(idx.begin(), idx.end(), 0);
        kelp::sort_unstable_by(idx, [&](size_t x, size_t y) {
            ++calls;
            if (val[x] == n && val[y] == n) val[x == candidate ? x : y] = nsolid++;
            if (val[x] == n) {
                candidate = x;
            } else if (val[y] == n) {
                candidate = y;
            }
            return val[x] < val[y];
        });
        for (size_t i = 1; i < n; ++i) ASSERT_LE(val[idx[i - 1]], val[idx[i]]);
        double bound = 4.0 * static_cast<double>(n) * ::std::log2(static_cast<double>(n));
        EXPECT_LT(static_cast<double>(calls), bound) << "n=" << n;
    }
}

// A panic at any comparison leaves every element in the slice exactly once and alive, for
// elements moved bytewise and for elements moved by their constructor.
TEST(SortUnstable, PanickingComparisonKeepsEveryElement) {
    kelp_test::check_panicking_comparison<true>(SORT);
    kelp_test::check_panicking_comparison<false>(SORT);
}

// An order that is not a strict weak order may leave the slice unsorted, but the sort stays in
// bounds (the sanitizers check) and keeps the elements.
TEST(SortUnstable, InconsistentComparisonKeepsElements) {
    kelp_test::check_inconsistent_comparison(SORT);
}

TEST(SortUnstable, AcceptsRangesComparisonsAndKeys) {
    Vec<i32> v{5, -1, 3, 3, 0};
    kelp::sort_unstable(v);
    EXPECT_EQ(v, (Vec<i32>{-1, 0, 3, 3, 5}));
    ::std::array<i32, 4> a{2, 9, 4, 1};
    kelp::sort_unstable_by(a, [](i32 x, i32 y) { return x > y; });
    EXPECT_EQ(a, (::std::array<i32, 4>{9, 4, 2, 1}));
    ::std::vector<::std::string> s{"pear", "fig", "banana", "kiwi"};
    kelp::sort_unstable_by(s, [](const ::std::string& x, const ::std::string& y) { return x <=> y; });
    EXPECT_EQ(s, (::std::vector<::std::string>{"banana", "fig", "kiwi", "pear"}));
    kelp::sort_unstable_by_key(::std::span<::std::string>(s), [](const ::std::string& x) { return x.size(); });
    EXPECT_EQ(s[0], "fig");
    EXPECT_EQ(s[3], "banana");
    ::std::vector<String> owned;
    owned.push_back(String::from("delta"));
    owned.push_back(String::from("alpha"));
    owned.push_back(String::from("charlie"));
    owned.push_back(String::from("bravo"));
    kelp::sort_unstable(owned);
    EXPECT_EQ(owned[0], str("alpha"));
    EXPECT_EQ(owned[3], str("delta"));
}

}  // namespace
