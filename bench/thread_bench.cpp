// Threads against the C++ standard library: spawn and join of an empty closure (::std::thread),
// a park/unpark ping-pong between two threads (::std::binary_semaphore, and atomic wait/notify),
// and reading an initialised thread-local variable (a C++ thread_local of the same kind).
#include <benchmark/benchmark.h>

#include <atomic>
#include <semaphore>
#include <thread>

#include "kelp.h"

using namespace kelp::prelude;
namespace thread = kelp::std::thread;

namespace {

void BM_spawn_join_kelp(benchmark::State& state) {
    for (auto _ : state) (void)thread::spawn([] {}).join();
}
BENCHMARK(BM_spawn_join_kelp)->UseRealTime();

void BM_spawn_join_std_thread(benchmark::State& state) {
    for (auto _ : state) std::thread([] {}).join();
}
BENCHMARK(BM_spawn_join_std_thread)->UseRealTime();

// One iteration: the turn goes to the helper and comes back.
void BM_pingpong_kelp_park(benchmark::State& state) {
    std::atomic<int> turn{0};  // 0: main, 1: helper, 2: stop
    thread::Thread main_thread = thread::current();
    auto helper = thread::spawn([&] {
        for (;;) {
            int t;
            while ((t = turn.load(std::memory_order_acquire)) == 0) thread::park();
            if (t == 2) return;
            turn.store(0, std::memory_order_release);
            main_thread.unpark();
        }
    });
    for (auto _ : state) {
        turn.store(1, std::memory_order_release);
        helper.thread().unpark();
        while (turn.load(std::memory_order_acquire) != 0) thread::park();
    }
    turn.store(2, std::memory_order_release);
    helper.thread().unpark();
    (void)std::move(helper).join();
}
BENCHMARK(BM_pingpong_kelp_park)->UseRealTime();

void BM_pingpong_std_binary_semaphore(benchmark::State& state) {
    std::binary_semaphore to_helper{0}, to_main{0};
    std::atomic<bool> stop{false};
    std::thread helper([&] {
        for (;;) {
            to_helper.acquire();
            if (stop.load(std::memory_order_acquire)) return;
            to_main.release();
        }
    });
    for (auto _ : state) {
        to_helper.release();
        to_main.acquire();
    }
    stop.store(true, std::memory_order_release);
    to_helper.release();
    helper.join();
}
BENCHMARK(BM_pingpong_std_binary_semaphore)->UseRealTime();

void BM_pingpong_std_atomic_wait(benchmark::State& state) {
    std::atomic<int> turn{0};
    std::thread helper([&] {
        for (;;) {
            turn.wait(0, std::memory_order_acquire);
            if (turn.load(std::memory_order_acquire) == 2) return;
            turn.store(0, std::memory_order_release);
            turn.notify_one();
        }
    });
    for (auto _ : state) {
        turn.store(1, std::memory_order_release);
        turn.notify_one();
        turn.wait(1, std::memory_order_acquire);
    }
    turn.store(2, std::memory_order_release);
    turn.notify_one();
    helper.join();
}
BENCHMARK(BM_pingpong_std_atomic_wait)->UseRealTime();

// Two pairs: a variable initialised on first access (the kelp fast key against a C++ thread_local
// with a dynamic initialiser, which also checks a guard), and a constant-initialised one.
u64 start_value() {
    benchmark::ClobberMemory();
    return 1;
}
KELP_THREAD_LOCAL(Cell<u64>, KELP_LAZY, Cell<u64>(start_value()));
KELP_THREAD_LOCAL_CONST(Cell<u64>, KELP_CONST, Cell<u64>(1));

}  // namespace

// With external linkage, so that the compiler cannot fold the reads into constants.
thread_local u64 cpp_lazy = start_value();
thread_local u64 cpp_const = 1;

namespace {

template <class Read>
void read_loop(benchmark::State& state, Read read) {
    u64 sum = read();  // initialised before timing
    for (auto _ : state) {
        sum += read();
        benchmark::DoNotOptimize(sum);
        // Every iteration reads the variable again.
        benchmark::ClobberMemory();
    }
}

void BM_local_key_with_lazy(benchmark::State& state) {
    read_loop(state, [] { return KELP_LAZY.with([](const Cell<u64>& c) { return c.get(); }); });
}
BENCHMARK(BM_local_key_with_lazy);

void BM_cpp_thread_local_dynamic_init(benchmark::State& state) {
    read_loop(state, [] { return cpp_lazy; });
}
BENCHMARK(BM_cpp_thread_local_dynamic_init);

void BM_local_key_with_const(benchmark::State& state) {
    read_loop(state, [] { return KELP_CONST.with([](const Cell<u64>& c) { return c.get(); }); });
}
BENCHMARK(BM_local_key_with_const);

void BM_cpp_thread_local_const_init(benchmark::State& state) {
    read_loop(state, [] { return cpp_const; });
}
BENCHMARK(BM_cpp_thread_local_const_init);

}  // namespace

BENCHMARK_MAIN();
