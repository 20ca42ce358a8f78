// Float parsing: random doubles printed shortest, short decimals ("3.14"), 19-digit texts and
// 800-digit texts (ordinary and exactly halfway between two doubles), against fast_float,
// std::from_chars and strtod. Each case parses a batch of 1024 texts and sums the values.
#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kelp.h"

using namespace kelp::prelude;

namespace {

// Runs four float parsers over the same five sets of texts. The sets are generated once from fixed
// seeds, so a run repeats the same texts, and each benchmark picks its set by the argument in
// state.range(0). Sets 0 to 2 hold N texts and sets 3 and 4 hold 16 long ones, which is why the
// item counts use the size of the set. The parsed values are summed and the sum is handed to
// DoNotOptimize, so the parsing cannot be dropped as unused.
constexpr usize N = 1024;

::std::vector<::std::string> make_inputs(int which) {
    ::std::mt19937_64 rng(static_cast<u64>(which) + 7);
    ::std::vector<::std::string> out;
    char buf[2000];
    // The size of the output drives the loop, not a counter, so a rejected draw is simply drawn
    // again.
    while (out.size() < (which >= 3 ? 16 : N)) {
        if (which == 0) {
            f64 x = ::std::bit_cast<f64>(rng());
            // For a finite x the difference is 0; for an infinity or a NaN it is NaN, which
            // compares unequal to 0, so those bit patterns are skipped.
            if (x - x != 0) continue;
            out.emplace_back(KELP_FORMAT("{:e}", x).as_str().view());
        } else if (which == 1) {
            ::std::snprintf(buf, sizeof buf, "%d.%02d", static_cast<int>(rng() % 1000), static_cast<int>(rng() % 100));
            // "%02d" keeps the fraction at two digits: 7 and 5 give "7.05", not "7.5".
            out.emplace_back(buf);
        } else if (which == 2) {
            ::std::snprintf(buf, sizeof buf, "%llu.%019llue%d", static_cast<unsigned long long>(rng() % 10),
                            static_cast<unsigned long long>(rng() % 10000000000000000000ull), static_cast<int>(rng() % 600) - 300);
            // One digit, a point, 19 zero-padded digits and an exponent from -300 to 299, which
            // stays inside the range of a double.
            out.emplace_back(buf);
        } else if (which == 3) {
            ::std::string s = "0.";
            // 800 digits are far more than a 64-bit integer can hold, so a parser cannot collect
            // them all in one word.
            for (int i = 0; i < 800; ++i) s += static_cast<char>('0' + rng() % 10);
            out.push_back(s + "e" + ::std::to_string(static_cast<int>(rng() % 600) - 300));
        } else {
            // Exactly halfway between two doubles, padded to 800 digits with zeros.
            f64 b = ::std::bit_cast<f64>(rng() & 0x000FFFFFFFFFFFFFull);  // subnormal: long expansions
            // With b = k * 2^-1074 the next double is (k + 1) * 2^-1074 and the midpoint is (2k +
            // 1) * 2^-1075. A double cannot hold that, so the sum and the halving are done in long
            // double, which has to be the wider type for this to be exact.
            long double mid = (static_cast<long double>(b) + ::std::nextafter(b, 1.0)) / 2;
            ::std::snprintf(buf, sizeof buf, "%.799Le", mid);
            out.emplace_back(buf);
        }
    }
    return out;
}

const ::std::vector<::std::string>& inputs(int which) {
    // The first call builds all five sets, whichever one is asked for. Callers fetch their
    // reference before the timing loop, so this cost is not measured.
    static const ::std::vector<::std::string> v[5] = {make_inputs(0), make_inputs(1), make_inputs(2), make_inputs(3),
                                                     make_inputs(4)};
    return v[which];
}

void BM_kelp(benchmark::State& state) {
    const auto& in = inputs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        f64 sum = 0;
        // The generated texts are plain ASCII, which meets the valid UTF-8 precondition of the
        // unchecked constructor. A text that failed to parse would add 0.
        for (const auto& s : in) sum += kelp::core::str::parse<f64>(str::from_utf8_unchecked(s.data(), s.size())).unwrap_or(0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_fast_float(benchmark::State& state) {
    const auto& in = inputs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        f64 sum = 0;
        for (const auto& s : in) {
            f64 x = 0;
            ::fast_float::from_chars(s.data(), s.data() + s.size(), x);
            sum += x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_std_from_chars(benchmark::State& state) {
    const auto& in = inputs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        f64 sum = 0;
        for (const auto& s : in) {
            // std::from_chars leaves its output untouched on an error, so the initial 0 is what
            // such a text would add.
            f64 x = 0;
            ::std::from_chars(s.data(), s.data() + s.size(), x);
            sum += x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_strtod(benchmark::State& state) {
    const auto& in = inputs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        f64 sum = 0;
        // strtod takes no length and reads up to the terminator, hence c_str().
        for (const auto& s : in) sum += ::std::strtod(s.c_str(), nullptr);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// Inputs: 0 random doubles printed shortest ("{:e}"), 1 short decimals, 2 19-digit texts,
// 3 800-digit texts, 4 800-digit halfway texts. The machine may be shared: repetitions report
// their minimum, the least disturbed run.
void inputs_and_repetitions(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < 5; ++i) b->Arg(i);
    // The lambda receives one value per repetition; with five repetitions the range is not empty
    // and the iterator can be dereferenced.
    b->Repetitions(5)->ComputeStatistics("min", [](const ::std::vector<double>& v) {
        return *::std::min_element(v.begin(), v.end());
    });
}

BENCHMARK(BM_kelp)->Apply(inputs_and_repetitions);
BENCHMARK(BM_fast_float)->Apply(inputs_and_repetitions);
BENCHMARK(BM_std_from_chars)->Apply(inputs_and_repetitions);
BENCHMARK(BM_strtod)->Apply(inputs_and_repetitions);

}  // namespace

BENCHMARK_MAIN();
