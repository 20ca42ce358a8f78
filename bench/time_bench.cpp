// Clock reads and duration text: Instant::now() against clock_gettime(CLOCK_MONOTONIC) and
// std::chrono::steady_clock::now(); the debug form of a duration ("{:.3?}", the call a user
// writes) against snprintf("%.3fms") and {fmt}'s "{:.3f}ms", all into stack buffers.
#include <benchmark/benchmark.h>
#include <fmt/compile.h>
#include <fmt/format.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "kelp.h"

using namespace kelp::prelude;
using kelp::Duration;
using kelp::std::time::Instant;

static void BM_Instant_now(benchmark::State& state) {
    for (auto _ : state) {
        Instant i = Instant::now();
        // Handing the value to the benchmark library forces it to be materialised, so the compiler
        // cannot discard a reading that nothing else uses.
        benchmark::DoNotOptimize(i);
    }
}
BENCHMARK(BM_Instant_now);

static void BM_clock_gettime_monotonic(benchmark::State& state) {
    for (auto _ : state) {
        struct timespec ts;
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        benchmark::DoNotOptimize(ts);
    }
}
BENCHMARK(BM_clock_gettime_monotonic);

static void BM_steady_clock_now(benchmark::State& state) {
    for (auto _ : state) {
        auto t = ::std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_steady_clock_now);

// Milliseconds with three decimals, the common "elapsed" report.
static const Duration SAMPLES[] = {Duration::from_nanos(1'234'567), Duration::from_nanos(999'999'999),
                                   Duration::from_nanos(12'000'500), Duration::from_nanos(5'000'000)};

// A fixed buffer sink, so that both sides write into stack memory.
class BufSink final : public kelp::core::fmt::Write {
public:
    // Appends at len_ and adds no terminating NUL, so a text may arrive in several pieces. The
    // pieces written between two clear() calls must total at most 256 bytes.
    kelp::core::fmt::Result write_str(str s) override {
        ::std::memcpy(buf_ + len_, s.data(), s.len());
        len_ += s.len();
        return Ok();
    }
    // Resets only the length; the old bytes stay until the next write covers them.
    void clear() { len_ = 0; }
    const char* data() const { return buf_; }

private:
    char buf_[256];
    usize len_ = 0;
};

static void BM_Duration_debug_format_ms3(benchmark::State& state) {
    usize i = 0;
    BufSink sink;
    for (auto _ : state) {
        sink.clear();
        // The mask cycles through the four samples without a division and relies on their count
        // being a power of two: i = 5 picks index 1.
        auto r = KELP_WRITE(sink, "{:.3?}", SAMPLES[i++ & 3]);
        benchmark::DoNotOptimize(r);
        // The pointer escapes here, so the characters stored in the stack buffer count as used.
        benchmark::DoNotOptimize(sink.data());
    }
}
BENCHMARK(BM_Duration_debug_format_ms3);

static void BM_snprintf_ms3(benchmark::State& state) {
    usize i = 0;
    char out[64];
    for (auto _ : state) {
        Duration d = SAMPLES[i++ & 3];
        // Dividing nanoseconds by 1e6 gives milliseconds: 1'234'567 becomes 1.234567 and prints as
        // "1.235ms". The conversion to double is part of the timed work.
        int n = ::snprintf(out, sizeof out, "%.3fms", static_cast<double>(d.as_nanos()) / 1e6);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_snprintf_ms3);

static void BM_fmt_format_to_ms3(benchmark::State& state) {
    usize i = 0;
    char out[64];
    for (auto _ : state) {
        Duration d = SAMPLES[i++ & 3];
        // FMT_COMPILE handles the format string at compile time, whereas snprintf parses its own
        // on each call. format_to neither terminates the text nor knows the size of out; the
        // longest sample, 999'999'999 ns, rounds up to "1000.000ms", 10 characters.
        char* end = ::fmt::format_to(out, FMT_COMPILE("{:.3f}ms"), static_cast<double>(d.as_nanos()) / 1e6);
        benchmark::DoNotOptimize(end);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_fmt_format_to_ms3);

BENCHMARK_MAIN();
