// The two sorts against the ones a C++ user would pick instead: boost's pdqsort and std::sort for
// the unstable sort, std::stable_sort for the stable one. 10^6 u64 and 10^5 strings, random,
// sorted, reversed and with few distinct values. Every case sorts a fresh copy of the same input;
// the copy is not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <random>
#include <string>
#include <vector>

#include "alloc/src/slice/slice.h"

using kelp::u64;

namespace {

enum class Shape { Random, Sorted, Reversed, FewDistinct };
const char* const SHAPE_NAMES[] = {"random", "sorted", "reversed", "few_distinct"};

::std::vector<u64> make_u64(Shape s, size_t n) {
    ::std::mt19937_64 rng(12345);
    ::std::vector<u64> v(n);
    for (size_t i = 0; i < n; ++i) {
        switch (s) {
            case Shape::Random: v[i] = rng(); break;
            case Shape::Sorted: v[i] = i; break;
            case Shape::Reversed: v[i] = n - i; break;
            case Shape::FewDistinct: v[i] = rng() % 16; break;
        }
    }
    return v;
}

// Strings of 8 to 24 bytes with a shared prefix, so that comparisons look past the first bytes.
::std::vector<::std::string> make_strings(Shape s, size_t n) {
    auto keys = make_u64(s, n);
    ::std::vector<::std::string> v;
    v.reserve(n);
    for (u64 k : keys) {
        ::std::string t = "key-";
        t += ::std::to_string(k % 1000000007);
        while (t.size() < 8 + k % 17) t += '#';
        v.push_back(::std::move(t));
    }
    if (s == Shape::Sorted) ::std::sort(v.begin(), v.end());
    if (s == Shape::Reversed) ::std::sort(v.begin(), v.end(), ::std::greater<>());
    return v;
}

template <class T, class Sort>
void run(benchmark::State& state, const ::std::vector<T>& input, Sort sort) {
    ::std::vector<T> v;
    for (auto _ : state) {
        state.PauseTiming();
        v = input;
        state.ResumeTiming();
        sort(v);
        benchmark::DoNotOptimize(v.data());
        benchmark::ClobberMemory();
    }
    if (!::std::is_sorted(v.begin(), v.end())) state.SkipWithError("not sorted");
}

template <class T>
void register_all(const char* type, const ::std::vector<T>& input, const char* shape) {
    auto reg = [&](const char* who, auto sort) {
        ::std::string name = ::std::string(type) + "/" + shape + "/" + who;
        benchmark::RegisterBenchmark(name.c_str(), [&input, sort](benchmark::State& st) { run(st, input, sort); })
            ->Unit(benchmark::kMillisecond);
    };
    reg("kelp_sort_unstable", [](::std::vector<T>& v) { kelp::sort_unstable(v); });
    reg("boost_pdqsort", [](::std::vector<T>& v) { boost::sort::pdqsort(v.begin(), v.end()); });
    reg("std_sort", [](::std::vector<T>& v) { ::std::sort(v.begin(), v.end()); });
    reg("kelp_sort", [](::std::vector<T>& v) { kelp::sort(v); });
    reg("std_stable_sort", [](::std::vector<T>& v) { ::std::stable_sort(v.begin(), v.end()); });
}

}  // namespace

int main(int argc, char** argv) {
    static ::std::vector<u64> ints[4];
    static ::std::vector<::std::string> strings[4];
    for (int s = 0; s < 4; ++s) {
        ints[s] = make_u64(static_cast<Shape>(s), 1000000);
        strings[s] = make_strings(static_cast<Shape>(s), 100000);
        register_all("u64_1e6", ints[s], SHAPE_NAMES[s]);
        register_all("string_1e5", strings[s], SHAPE_NAMES[s]);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
