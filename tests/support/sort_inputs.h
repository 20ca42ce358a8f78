// Inputs and instrumented elements shared by the tests of the sorts and the ordered map.
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/panic_safety.h"
#include "support/support.h"

namespace kelp_test {

enum class Pattern { Random, Sorted, Reversed, AllEqual, Sawtooth, FewDistinct, OrganPipe, SortedTail };

inline const char* pattern_name(Pattern p) {
    switch (p) {
        case Pattern::Random: return "random";
        case Pattern::Sorted: return "sorted";
        case Pattern::Reversed: return "reversed";
        case Pattern::AllEqual: return "all equal";
        case Pattern::Sawtooth: return "sawtooth";
        case Pattern::FewDistinct: return "few distinct";
        case Pattern::OrganPipe: return "organ pipe";
        case Pattern::SortedTail: return "sorted with a random tail";
    }
    return "?";
}

inline constexpr Pattern ALL_PATTERNS[] = {Pattern::Random,   Pattern::Sorted,      Pattern::Reversed,
                                           Pattern::AllEqual, Pattern::Sawtooth,    Pattern::FewDistinct,
                                           Pattern::OrganPipe, Pattern::SortedTail};

inline ::std::vector<kelp::u64> make_input(Pattern p, size_t n, unsigned seed) {
    ::std::mt19937_64 rng(seed * 7919 + n);
    ::std::vector<kelp::u64> v(n);
    for (size_t i = 0; i < n; ++i) {
        switch (p) {
            case Pattern::Random: v[i] = rng(); break;
            case Pattern::Sorted: v[i] = i; break;
            case Pattern::Reversed: v[i] = n - i; break;
            case Pattern::AllEqual: v[i] = 42; break;
            case Pattern::Sawtooth: v[i] = i % (n / 8 + 3); break;
            case Pattern::FewDistinct: v[i] = rng() % 5; break;
            case Pattern::OrganPipe: v[i] = i < n / 2 ? i : n - i; break;
            case Pattern::SortedTail: v[i] = i + 10 < n ? i : rng() % (n + 1); break;
        }
    }
    return v;
}

// An element that owns heap memory (so that a lost or doubled element shows as a leak or a double
// free under the sanitizers), counts the live objects, and checks that it is only ever compared
// while alive. The non-relocatable kind also checks that it is moved by its constructor: its
// `self` pointer must follow it.
template <bool Relocatable>
struct Tracked {
    static constexpr kelp::u32 LIVE = 0x1111, DEAD = 0xdead, MOVED = 0x3373;
    static inline long live = 0;
    static inline long bad = 0;  // destroyed twice, compared dead, or moved bytewise by mistake

    kelp::u64 key;
    kelp::Box<kelp::u64> payload;
    kelp::u32 state = LIVE;
    Tracked* self = this;

    explicit Tracked(kelp::u64 k) : key(k), payload(kelp::Box<kelp::u64>::new_(k)) { ++live; }
    Tracked(Tracked&& o) noexcept : key((o.check(), o.key)), payload(::std::move(o.payload)) {
        o.state = MOVED;
        ++live;
    }
    Tracked& operator=(Tracked&&) = delete;
    ~Tracked() {
        if (state != LIVE && state != MOVED) ++bad;
        if (!Relocatable && self != this) ++bad;
        state = DEAD;
        --live;
    }
    void check() const {
        if (state != LIVE) ++bad;
        if (!Relocatable && self != this) ++bad;
        if (state == LIVE && *payload != key) ++bad;
    }
    friend bool operator<(const Tracked& a, const Tracked& b) {
        a.check();
        b.check();
        return a.key < b.key;
    }
};

}  // namespace kelp_test

template <>
struct kelp::is_trivially_relocatable<kelp_test::Tracked<true>> : ::std::true_type {};

namespace kelp_test {

// Sorts copies of several inputs with a comparison that panics at its k-th call, for k up to a
// complete sort, and checks that the vector still holds each element exactly once, alive, and
// that every block is freed.
template <bool Relocatable, class SortBy>
void check_panicking_comparison(SortBy sort_by) {
    using E = Tracked<Relocatable>;
    QuietPanics quiet;
    for (size_t n : {0, 1, 2, 3, 7, 20, 21, 40, 64, 150, 400}) {
        for (Pattern p : {Pattern::Random, Pattern::FewDistinct, Pattern::Reversed}) {
            auto keys = make_input(p, n, 3);
            for (auto& k : keys) k %= 1000;
            auto sorted_keys = keys;
            ::std::sort(sorted_keys.begin(), sorted_keys.end());
            // Every comparison early on, then a sample (the rest repeats the same steps).
            for (size_t k = 1;; k += k < 300 ? 1 : 17) {
                CountingAllocator counting;
                {
                    ::kelp::Vec<E> v;
                    for (::kelp::u64 key : keys) v.push(E(key));
                    size_t calls = 0;
                    auto r = ::kelp::std::panic::catch_unwind([&] {
                        sort_by(v, [&](const E& a, const E& b) {
                            if (++calls == k) ::kelp::core::panicking::panic("comparison failed");
                            return a < b;
                        });
                    });
                    ::std::vector<::kelp::u64> after;
                    for (const E& e : v) {
                        e.check();
                        after.push_back(e.key);
                    }
                    ::std::sort(after.begin(), after.end());
                    ASSERT_EQ(after, sorted_keys) << pattern_name(p) << " n=" << n << " k=" << k;
                    ASSERT_EQ(E::live, static_cast<long>(n));
                    if (r.is_ok()) break;  // the sort needed fewer than k comparisons
                }
                ASSERT_EQ(E::live, 0);
                ASSERT_EQ(E::bad, 0);
                ASSERT_TRUE(counting.balanced()) << pattern_name(p) << " n=" << n << " k=" << k;
            }
        }
    }
}

// An order that is not a strict weak order may leave the slice unsorted, but the sort must stay
// in bounds (the sanitizers check) and keep the elements.
template <class SortBy>
void check_inconsistent_comparison(SortBy sort_by) {
    ::std::mt19937 rng(5);
    for (size_t n : {10, 30, 100, 1000, 10000}) {
        auto v = make_input(Pattern::Random, n, 9);
        auto want = v;
        ::std::sort(want.begin(), want.end());
        sort_by(v, [&](::kelp::u64, ::kelp::u64) { return rng() % 2 == 0; });
        ::std::sort(v.begin(), v.end());
        EXPECT_EQ(v, want) << "n=" << n;
        auto w = make_input(Pattern::Random, n, 10);
        sort_by(w, [](::kelp::u64, ::kelp::u64) { return true; });
        sort_by(w, [](::kelp::u64, ::kelp::u64) { return false; });
    }
}

// The comparisons a sort makes, checking that it sorts.
template <class SortBy>
size_t count_comparisons(::std::vector<::kelp::u64> v, SortBy sort_by) {
    size_t calls = 0;
    sort_by(v, [&](::kelp::u64 a, ::kelp::u64 b) {
        ++calls;
        return a < b;
    });
    EXPECT_TRUE(::std::is_sorted(v.begin(), v.end()));
    return calls;
}

}  // namespace kelp_test
