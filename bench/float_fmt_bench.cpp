// Float text: shortest `{}`/`{:?}` of random doubles and of short decimals, `{:.17e}`, `{:.3}`
// fixed and the 767-digit worst case `{:.1074}`, against double-conversion, std::to_chars, {fmt}
// and snprintf. Every side writes a batch of 1024 values into one reused buffer. {fmt}'s and
// snprintf's shortest forms differ (exponents, "%.17g"); the others write texts as long as ours.
#include <benchmark/benchmark.h>
#include <double-conversion/double-conversion.h>
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "kelp.h"

using namespace kelp::prelude;
namespace kfmt = kelp::core::fmt;
namespace dc = double_conversion;

namespace {

constexpr usize N = 1024;

class BufferSink final : public kfmt::Write {
public:
    explicit BufferSink(char* p) : p_(p) {}
    kfmt::Result write_str(str s) override {
        ::std::memcpy(p_, s.data(), s.len());
        p_ += s.len();
        return kelp::Ok();
    }
    char* pos() const { return p_; }

private:
    char* p_;
};

::std::vector<f64> random_doubles() {
    ::std::mt19937_64 rng(1);
    ::std::vector<f64> v;
    while (v.size() < N) {
        f64 x = ::std::bit_cast<f64>(rng());
        if (x - x == 0) v.push_back(x);
    }
    return v;
}

// "3.14", "-27.5", "0.001": up to six significant digits.
::std::vector<f64> short_decimals() {
    ::std::mt19937_64 rng(2);
    ::std::vector<f64> v;
    const f64 scale[] = {1, 10, 100, 1000};
    while (v.size() < N) v.push_back(static_cast<f64>(static_cast<i64>(rng() % 200000) - 100000) / scale[rng() % 4]);
    return v;
}

// Magnitudes below 10^6, for the fixed form.
::std::vector<f64> moderate() {
    ::std::mt19937_64 rng(3);
    ::std::uniform_real_distribution<f64> d(-1e6, 1e6);
    ::std::vector<f64> v(N);
    for (f64& x : v) x = d(rng);
    return v;
}

const ::std::vector<f64>& input(int which) {
    static const ::std::vector<f64> r = random_doubles(), s = short_decimals(), m = moderate();
    return which == 0 ? r : which == 1 ? s : m;
}

char OUT[N * 1100];

void done(benchmark::State& state, const char* end) {
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
    (void)state;
}

enum Form { Shortest, ShortestDebug, Exp17, Fixed3 };

void BM_kelp(benchmark::State& state) {
    const auto& v = input(static_cast<int>(state.range(0)));
    Form form = static_cast<Form>(state.range(1));
    for (auto _ : state) {
        BufferSink sink(OUT);
        for (f64 x : v) {
            switch (form) {
                case Shortest: (void)kfmt::write(sink, KELP_FORMAT_ARGS("{}", x)); break;
                case ShortestDebug: (void)kfmt::write(sink, KELP_FORMAT_ARGS("{:?}", x)); break;
                case Exp17: (void)kfmt::write(sink, KELP_FORMAT_ARGS("{:.17e}", x)); break;
                case Fixed3: (void)kfmt::write(sink, KELP_FORMAT_ARGS("{:.3}", x)); break;
            }
        }
        done(state, sink.pos());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

void BM_double_conversion(benchmark::State& state) {
    const auto& v = input(static_cast<int>(state.range(0)));
    Form form = static_cast<Form>(state.range(1));
    // The converter a user sets up for the same text: no exponent for shortest forms, "e" style.
    static const dc::DoubleToStringConverter conv(dc::DoubleToStringConverter::NO_FLAGS, "inf", "NaN", 'e', -400, 400,
                                                 0, 0);
    for (auto _ : state) {
        dc::StringBuilder sb(OUT, sizeof OUT);
        for (f64 x : v) {
            switch (form) {
                case Shortest:
                case ShortestDebug: conv.ToShortest(x, &sb); break;
                case Exp17: conv.ToExponential(x, 17, &sb); break;
                case Fixed3: conv.ToFixed(x, 3, &sb); break;
            }
        }
        done(state, OUT + sb.position());
        sb.Reset();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

void BM_std_to_chars(benchmark::State& state) {
    const auto& v = input(static_cast<int>(state.range(0)));
    Form form = static_cast<Form>(state.range(1));
    for (auto _ : state) {
        char* p = OUT;
        char* end = OUT + sizeof OUT;
        for (f64 x : v) {
            switch (form) {
                // Fixed notation: the text of `{}` (from 2^53 up the exact integer, as long), where the general
                // form would print exponents.
                case Shortest:
                case ShortestDebug: p = ::std::to_chars(p, end, x, ::std::chars_format::fixed).ptr; break;
                case Exp17: p = ::std::to_chars(p, end, x, ::std::chars_format::scientific, 17).ptr; break;
                case Fixed3: p = ::std::to_chars(p, end, x, ::std::chars_format::fixed, 3).ptr; break;
            }
        }
        done(state, p);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

void BM_fmt_format_to(benchmark::State& state) {
    const auto& v = input(static_cast<int>(state.range(0)));
    Form form = static_cast<Form>(state.range(1));
    for (auto _ : state) {
        char* p = OUT;
        for (f64 x : v) {
            switch (form) {
                case Shortest:
                case ShortestDebug: p = ::fmt::format_to(p, "{}", x); break;
                case Exp17: p = ::fmt::format_to(p, "{:.17e}", x); break;
                case Fixed3: p = ::fmt::format_to(p, "{:.3f}", x); break;
            }
        }
        done(state, p);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

// snprintf has no shortest form: "%.17g" is what round-trips.
void BM_snprintf(benchmark::State& state) {
    const auto& v = input(static_cast<int>(state.range(0)));
    Form form = static_cast<Form>(state.range(1));
    for (auto _ : state) {
        char* p = OUT;
        for (f64 x : v) {
            switch (form) {
                case Shortest:
                case ShortestDebug: p += ::snprintf(p, 40, "%.17g", x); break;
                case Exp17: p += ::snprintf(p, 40, "%.17e", x); break;
                case Fixed3: p += ::snprintf(p, 40, "%.3f", x); break;
            }
        }
        done(state, p);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

// The machine may be shared: repetitions report their minimum too, the least disturbed run.
void repeated(benchmark::internal::Benchmark* b) {
    b->Repetitions(5)->ComputeStatistics("min", [](const ::std::vector<double>& v) {
        return *::std::min_element(v.begin(), v.end());
    });
}

// Arguments: input (0 random bits, 1 short decimals, 2 moderate magnitudes) and form.
void forms(benchmark::internal::Benchmark* b) {
    b->Args({0, Shortest})->Args({1, Shortest})->Args({0, ShortestDebug})->Args({0, Exp17})->Args({2, Fixed3});
    repeated(b);
}

BENCHMARK(BM_kelp)->Apply(forms);
BENCHMARK(BM_double_conversion)->Apply(forms);
BENCHMARK(BM_std_to_chars)->Apply(forms);
BENCHMARK(BM_fmt_format_to)->Apply(forms);
BENCHMARK(BM_snprintf)->Apply(forms);

// The longest exact expansion: every digit of the smallest subnormal.
void BM_kelp_worst_case_fixed(benchmark::State& state) {
    for (auto _ : state) {
        BufferSink sink(OUT);
        (void)kfmt::write(sink, KELP_FORMAT_ARGS("{:.1074}", 5e-324));
        done(state, sink.pos());
    }
}
void BM_snprintf_worst_case_fixed(benchmark::State& state) {
    for (auto _ : state) done(state, OUT + ::snprintf(OUT, 1100, "%.1074f", 5e-324));
}
void BM_std_to_chars_worst_case_fixed(benchmark::State& state) {
    for (auto _ : state) done(state, ::std::to_chars(OUT, OUT + 1100, 5e-324, ::std::chars_format::fixed, 1074).ptr);
}
BENCHMARK(BM_kelp_worst_case_fixed)->Apply(repeated);
BENCHMARK(BM_snprintf_worst_case_fixed)->Apply(repeated);
BENCHMARK(BM_std_to_chars_worst_case_fixed)->Apply(repeated);

}  // namespace

BENCHMARK_MAIN();
