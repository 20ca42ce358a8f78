// Locks and one-time initialisation against the peers a C++ user would pick: ::std::mutex,
// ::std::shared_mutex, ::std::call_once and ::std::condition_variable, and absl::Mutex.
// Cases: uncontended lock/unlock, uncontended read lock, the completed-Once check, a counter
// contended by 2 and 8 threads, and a condition-variable ping-pong between two threads.
#include <absl/base/call_once.h>
#include <absl/synchronization/mutex.h>
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "kelp.h"
#include "std/src/sync/sync.h"

using namespace kelp::prelude;

namespace {

void BM_uncontended_kelp_mutex(benchmark::State& state) {
    kelp::std::sync::Mutex<u64> m(0);
    for (auto _ : state) {
        auto g = m.lock().unwrap();
        *g += 1;
    }
    benchmark::DoNotOptimize(*m.lock().unwrap());
}
BENCHMARK(BM_uncontended_kelp_mutex);

// The protected value lives in memory, as it does inside the kelp Mutex (its address escapes):
// every case does the same load and store under the lock.
void BM_uncontended_std_mutex(benchmark::State& state) {
    std::mutex m;
    u64 v = 0;
    benchmark::DoNotOptimize(&v);
    for (auto _ : state) {
        std::lock_guard<std::mutex> g(m);
        v += 1;
    }
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_uncontended_std_mutex);

void BM_uncontended_absl_mutex(benchmark::State& state) {
    absl::Mutex m;
    u64 v = 0;
    benchmark::DoNotOptimize(&v);
    for (auto _ : state) {
        absl::MutexLock g(&m);
        v += 1;
    }
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_uncontended_absl_mutex);

void BM_uncontended_read_kelp_rwlock(benchmark::State& state) {
    kelp::std::sync::RwLock<u64> l(1);
    u64 sum = 0;
    for (auto _ : state) {
        auto g = l.read().unwrap();
        sum += *g;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_uncontended_read_kelp_rwlock);

void BM_uncontended_read_std_shared_mutex(benchmark::State& state) {
    std::shared_mutex l;
    u64 v = 1, sum = 0;
    benchmark::DoNotOptimize(&v);
    for (auto _ : state) {
        std::shared_lock<std::shared_mutex> g(l);
        sum += v;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_uncontended_read_std_shared_mutex);

void BM_uncontended_read_absl_mutex(benchmark::State& state) {
    absl::Mutex l;
    u64 v = 1, sum = 0;
    benchmark::DoNotOptimize(&v);
    for (auto _ : state) {
        absl::ReaderMutexLock g(&l);
        sum += v;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_uncontended_read_absl_mutex);

// The completed-Once check: every iteration asks for an initialisation that has already run.
constinit kelp::std::sync::Once KELP_ONCE;
std::once_flag STD_ONCE;
absl::once_flag ABSL_ONCE;
int once_value = 0;

void BM_once_done_kelp(benchmark::State& state) {
    for (auto _ : state) {
        KELP_ONCE.call_once([] { once_value = 1; });
        benchmark::DoNotOptimize(once_value);
    }
}
BENCHMARK(BM_once_done_kelp);

void BM_once_done_std_call_once(benchmark::State& state) {
    for (auto _ : state) {
        std::call_once(STD_ONCE, [] { once_value = 1; });
        benchmark::DoNotOptimize(once_value);
    }
}
BENCHMARK(BM_once_done_std_call_once);

void BM_once_done_absl_call_once(benchmark::State& state) {
    for (auto _ : state) {
        absl::call_once(ABSL_ONCE, [] { once_value = 1; });
        benchmark::DoNotOptimize(once_value);
    }
}
BENCHMARK(BM_once_done_absl_call_once);

// A counter every benchmark thread increments under one lock. Time is the real time of each
// iteration across all threads.
kelp::std::sync::Mutex<u64>* KELP_SHARED = nullptr;
std::mutex STD_SHARED;
absl::Mutex ABSL_SHARED;
u64 shared_counter = 0;

void BM_contended_kelp_mutex(benchmark::State& state) {
    if (state.thread_index() == 0) KELP_SHARED = new kelp::std::sync::Mutex<u64>(0);
    for (auto _ : state) {
        auto g = KELP_SHARED->lock().unwrap();
        *g += 1;
    }
    if (state.thread_index() == 0) {
        delete KELP_SHARED;
        KELP_SHARED = nullptr;
    }
}
BENCHMARK(BM_contended_kelp_mutex)->Threads(2)->Threads(8)->UseRealTime();

void BM_contended_std_mutex(benchmark::State& state) {
    for (auto _ : state) {
        std::lock_guard<std::mutex> g(STD_SHARED);
        shared_counter += 1;
    }
}
BENCHMARK(BM_contended_std_mutex)->Threads(2)->Threads(8)->UseRealTime();

void BM_contended_absl_mutex(benchmark::State& state) {
    for (auto _ : state) {
        absl::MutexLock g(&ABSL_SHARED);
        shared_counter += 1;
    }
}
BENCHMARK(BM_contended_absl_mutex)->Threads(2)->Threads(8)->UseRealTime();

// Ping-pong: the benchmark thread hands a turn to a helper thread and waits to get it back; one
// iteration is two hand-overs through a mutex and a condition variable.
void BM_pingpong_kelp_condvar(benchmark::State& state) {
    kelp::std::sync::Mutex<int> m(0);  // 0: main's turn, 1: helper's turn, 2: stop
    kelp::std::sync::Condvar cv;
    std::thread helper([&] {
        auto g = m.lock().unwrap();
        for (;;) {
            g = cv.wait_while(std::move(g), [](int& t) { return t == 0; }).unwrap();
            if (*g == 2) return;
            *g = 0;
            cv.notify_one();
        }
    });
    for (auto _ : state) {
        auto g = m.lock().unwrap();
        *g = 1;
        cv.notify_one();
        g = cv.wait_while(std::move(g), [](int& t) { return t == 1; }).unwrap();
    }
    *m.lock().unwrap() = 2;
    cv.notify_one();
    helper.join();
}
BENCHMARK(BM_pingpong_kelp_condvar)->UseRealTime();

void BM_pingpong_std_condvar(benchmark::State& state) {
    std::mutex m;
    std::condition_variable cv;
    int turn = 0;
    std::thread helper([&] {
        std::unique_lock<std::mutex> g(m);
        for (;;) {
            cv.wait(g, [&] { return turn != 0; });
            if (turn == 2) return;
            turn = 0;
            cv.notify_one();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> g(m);
        turn = 1;
        cv.notify_one();
        cv.wait(g, [&] { return turn != 1; });
    }
    {
        std::lock_guard<std::mutex> g(m);
        turn = 2;
    }
    cv.notify_one();
    helper.join();
}
BENCHMARK(BM_pingpong_std_condvar)->UseRealTime();

void BM_pingpong_absl_condvar(benchmark::State& state) {
    absl::Mutex m;
    absl::CondVar cv;
    int turn = 0;
    std::thread helper([&] {
        absl::MutexLock g(&m);
        for (;;) {
            while (turn == 0) cv.Wait(&m);
            if (turn == 2) return;
            turn = 0;
            cv.Signal();
        }
    });
    for (auto _ : state) {
        absl::MutexLock g(&m);
        turn = 1;
        cv.Signal();
        while (turn == 1) cv.Wait(&m);
    }
    {
        absl::MutexLock g(&m);
        turn = 2;
    }
    cv.Signal();
    helper.join();
}
BENCHMARK(BM_pingpong_absl_condvar)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
