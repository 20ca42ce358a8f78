// Panics against C++ exceptions: the cost of a catch boundary around a call that does not panic
// (vs the plain call), and of a panic caught 10 frames up (vs a C++ throw/catch over the same
// frames, each holding a guard with a destructor).
#include <benchmark/benchmark.h>

#include "kelp.h"

using namespace kelp::prelude;

namespace {

__attribute__((noinline)) int work(int x) {
    benchmark::DoNotOptimize(x);
    return x + 1;
}

struct Guard {
    int* counter;
    ~Guard() { ++*counter; }
};

enum class Raise { KelpPanic, ResumeUnwind, CppThrow };

__attribute__((noinline)) int descend(int depth, int* counter, Raise how) {
    Guard g{counter};
    if (depth == 0) {
        switch (how) {
            case Raise::KelpPanic: kelp::core::panicking::panic("benchmark panic");
            case Raise::ResumeUnwind: kelp::std::panic::resume_unwind(Box<Any>::new_(1));
            case Raise::CppThrow: throw 1;
        }
    }
    return descend(depth - 1, counter, how) + 1;
}

// The report would dominate the measurement: benchmarks run with a silent hook.
struct SilentHook {
    SilentHook() { kelp::std::panicking::set_hook([](const kelp::PanicInfo&) {}); }
    ~SilentHook() { (void)kelp::std::panicking::take_hook(); }
};

}  // namespace

static void BM_plain_call(benchmark::State& state) {
    int x = 0;
    for (auto _ : state) x = work(x);
    benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_plain_call);

static void BM_catch_unwind_no_panic(benchmark::State& state) {
    int x = 0;
    for (auto _ : state) x = kelp::std::panic::catch_unwind([&] { return work(x); }).unwrap_or(0);
    benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_catch_unwind_no_panic);

// Inside a C++ catch handler the boundary takes the trampoline (a C++ `catch` of a foreign
// exception there would terminate): the slow path.
static void BM_catch_unwind_no_panic_inside_cpp_handler(benchmark::State& state) {
    int x = 0;
    try {
        throw 1;
    } catch (int) {
        for (auto _ : state) x = kelp::std::panic::catch_unwind([&] { return work(x); }).unwrap_or(0);
    }
    benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_catch_unwind_no_panic_inside_cpp_handler);

static void BM_cpp_try_no_throw(benchmark::State& state) {
    int x = 0;
    for (auto _ : state) {
        try {
            x = work(x);
        } catch (...) {
            x = 0;
        }
    }
    benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_cpp_try_no_throw);

static void BM_panic_caught_10_frames_up(benchmark::State& state) {
    SilentHook quiet;
    int counter = 0;
    for (auto _ : state) {
        auto r = kelp::std::panic::catch_unwind([&] { return descend(10, &counter, Raise::KelpPanic); });
        benchmark::DoNotOptimize(r.is_err());
    }
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_panic_caught_10_frames_up);

static void BM_resume_unwind_caught_10_frames_up(benchmark::State& state) {
    int counter = 0;
    for (auto _ : state) {
        auto r = kelp::std::panic::catch_unwind([&] { return descend(10, &counter, Raise::ResumeUnwind); });
        benchmark::DoNotOptimize(r.is_err());
    }
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_resume_unwind_caught_10_frames_up);

static void BM_cpp_throw_caught_10_frames_up(benchmark::State& state) {
    int counter = 0;
    for (auto _ : state) {
        bool caught = false;
        try {
            benchmark::DoNotOptimize(descend(10, &counter, Raise::CppThrow));
        } catch (int) {
            caught = true;
        }
        benchmark::DoNotOptimize(caught);
    }
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_cpp_throw_caught_10_frames_up);

BENCHMARK_MAIN();
