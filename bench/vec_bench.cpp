// Growable buffers against the standard library's: Vec<u64>::push vs std::vector::push_back, and
// String::push_str vs std::string::append of many short pieces.
// Growing from empty flatters Vec: it grows with realloc, which moves large blocks by remapping
// pages, while std::vector allocates, copies and frees at every doubling. The cases with `reserve`
// on both sides, and those appending into a buffer reused across iterations, compare the push
// paths alone.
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

static void BM_Vec_push_reserved_1e6(benchmark::State& state) {
    for (auto _ : state) {
        Vec<u64> v;
        v.reserve(1000000);
        for (u64 i = 0; i < 1000000; ++i) v.push(i);
        benchmark::DoNotOptimize(v.as_ptr());
    }
}
BENCHMARK(BM_Vec_push_reserved_1e6);

static void BM_std_vector_push_back_reserved_1e6(benchmark::State& state) {
    for (auto _ : state) {
        ::std::vector<u64> v;
        v.reserve(1000000);
        for (u64 i = 0; i < 1000000; ++i) v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_std_vector_push_back_reserved_1e6);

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

// Pieces of one length (the argument, 1 to 7 bytes) appended 4096 times to a buffer that is
// cleared, not freed, between iterations, with the length known on both sides.
static const char TEXT[] = "abcdefg";

static void BM_String_push_str_reused(benchmark::State& state) {
    const usize n = static_cast<usize>(state.range(0));
    str piece = str::from_utf8_unchecked(TEXT, n);
    String s;
    for (auto _ : state) {
        s.clear();
        for (int i = 0; i < 4096; ++i) {
            benchmark::DoNotOptimize(piece);
            s.push_str(piece);
        }
        benchmark::DoNotOptimize(s.as_ptr());
    }
}
BENCHMARK(BM_String_push_str_reused)->DenseRange(1, 7);

static void BM_std_string_append_reused(benchmark::State& state) {
    const usize n = static_cast<usize>(state.range(0));
    const char* piece = TEXT;
    ::std::string s;
    for (auto _ : state) {
        s.clear();
        for (int i = 0; i < 4096; ++i) {
            benchmark::DoNotOptimize(piece);
            s.append(piece, n);
        }
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_std_string_append_reused)->DenseRange(1, 7);

BENCHMARK_MAIN();
