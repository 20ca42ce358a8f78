// Growable buffers against the standard library's: Vec<u64>::push vs std::vector::push_back, and
// String::push_str vs std::string::append of many short pieces.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kelp.h"

using namespace kelp::prelude;

static void BM_Vec_push_1e6(benchmark::State& state) {
    for (auto _ : state) {
        Vec<u64> v;
        for (u64 i = 0; i < 1000000; ++i) v.push(i);
        benchmark::DoNotOptimize(v.as_ptr());
    }
}
BENCHMARK(BM_Vec_push_1e6);

static void BM_std_vector_push_back_1e6(benchmark::State& state) {
    for (auto _ : state) {
        ::std::vector<u64> v;
        for (u64 i = 0; i < 1000000; ++i) v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_std_vector_push_back_1e6);

static const char* const PIECES[] = {"a", "bc", "def", "ghij", "k", "lmnopq", "rs", "tuvwxyz"};

static void BM_String_push_str_short(benchmark::State& state) {
    for (auto _ : state) {
        String s;
        for (int i = 0; i < 100000; ++i) {
            const char* p = PIECES[i & 7];
            s.push_str(str::from_c_str(p));
        }
        benchmark::DoNotOptimize(s.as_ptr());
    }
}
BENCHMARK(BM_String_push_str_short);

static void BM_std_string_append_short(benchmark::State& state) {
    for (auto _ : state) {
        ::std::string s;
        for (int i = 0; i < 100000; ++i) s.append(PIECES[i & 7]);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_std_string_append_short);

BENCHMARK_MAIN();
