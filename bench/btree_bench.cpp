// The ordered map against the ones a C++ user would pick instead: absl::btree_map and std::map.
// 10^6 random u64 keys: insertion into an empty map, lookups that hit and that miss (in random
// order), in-order iteration, and removal of every key in random order. Building and tearing
// down the maps that a case starts or ends with is not timed.
#include <benchmark/benchmark.h>

#include <absl/container/btree_map.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "alloc/src/collections/btree/btree.h"

using kelp::u64;

namespace {

constexpr size_t N = 1000000;

struct Keys {
    ::std::vector<u64> insert_order;  // even keys
    ::std::vector<u64> hits;          // the same keys, shuffled again
    ::std::vector<u64> misses;        // odd keys
};

const Keys& keys() {
    static Keys k = [] {
        Keys out;
        ::std::mt19937_64 rng(42);
        for (size_t i = 0; i < N; ++i) out.insert_order.push_back(rng() << 1);
        out.hits = out.insert_order;
        ::std::shuffle(out.hits.begin(), out.hits.end(), rng);
        for (size_t i = 0; i < N; ++i) out.misses.push_back((rng() << 1) | 1);
        return out;
    }();
    return k;
}

// The three maps behind one interface of free functions.
using KelpMap = kelp::BTreeMap<u64, u64>;
using AbslMap = absl::btree_map<u64, u64>;
using StdMap = ::std::map<u64, u64>;

void put(KelpMap& m, u64 k) { m.insert(k, k); }
void put(AbslMap& m, u64 k) { m.insert({k, k}); }
void put(StdMap& m, u64 k) { m.insert({k, k}); }
u64 find(const KelpMap& m, u64 k) {
    auto v = m.get(k);
    return v.is_some() ? *v : 0;
}
template <class M>
u64 find(const M& m, u64 k) {
    auto it = m.find(k);
    return it == m.end() ? 0 : it->second;
}
void erase(KelpMap& m, u64 k) { m.remove(k); }
template <class M>
void erase(M& m, u64 k) {
    m.erase(k);
}

template <class M>
::std::unique_ptr<M> build() {
    auto m = ::std::make_unique<M>();
    for (u64 k : keys().insert_order) put(*m, k);
    return m;
}

template <class M>
void BM_insert(benchmark::State& state) {
    for (auto _ : state) {
        auto m = ::std::make_unique<M>();
        for (u64 k : keys().insert_order) put(*m, k);
        benchmark::DoNotOptimize(m.get());
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

template <class M>
void lookups(benchmark::State& state, const ::std::vector<u64>& which) {
    auto m = build<M>();
    for (auto _ : state) {
        u64 sum = 0;
        for (u64 k : which) sum += find(*m, k);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}
template <class M>
void BM_lookup_hit(benchmark::State& state) {
    lookups<M>(state, keys().hits);
}
template <class M>
void BM_lookup_miss(benchmark::State& state) {
    lookups<M>(state, keys().misses);
}

template <class M>
void BM_iterate(benchmark::State& state) {
    auto m = build<M>();
    for (auto _ : state) {
        u64 sum = 0;
        for (const auto& [k, v] : *m) sum += v;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

template <class M>
void BM_remove(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto m = build<M>();
        state.ResumeTiming();
        for (u64 k : keys().hits) erase(*m, k);
        benchmark::DoNotOptimize(m.get());
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

#define KELP_MAP_CASES(fn)                                                   \
    BENCHMARK_TEMPLATE(fn, KelpMap)->Name(#fn "/kelp_btree")->Unit(benchmark::kMillisecond); \
    BENCHMARK_TEMPLATE(fn, AbslMap)->Name(#fn "/absl_btree_map")->Unit(benchmark::kMillisecond); \
    BENCHMARK_TEMPLATE(fn, StdMap)->Name(#fn "/std_map")->Unit(benchmark::kMillisecond)

KELP_MAP_CASES(BM_insert);
KELP_MAP_CASES(BM_lookup_hit);
KELP_MAP_CASES(BM_lookup_miss);
KELP_MAP_CASES(BM_iterate);
KELP_MAP_CASES(BM_remove);

}  // namespace

BENCHMARK_MAIN();
