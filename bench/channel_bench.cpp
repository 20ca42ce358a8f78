// Channels against the queues a C++ user would pick instead: moodycamel::BlockingConcurrentQueue
// (with a producer token per producer and a consumer token, as its documentation advises) and a
// mutex + condition variable + ::std::deque queue. Throughput with 1, 2 and 4 producers feeding
// one consumer (each iteration moves 200,000 integers), and the latency of a ping-pong between two
// threads over a pair of queues.
#include <benchmark/benchmark.h>
#include <concurrentqueue/blockingconcurrentqueue.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "kelp.h"
#include "std/src/sync/mpsc/mpsc.h"

using namespace kelp::prelude;
namespace mpsc = kelp::std::sync::mpsc;

namespace {

// Times three multi-producer queues on the same two workloads. In a throughput case each iteration
// builds a queue, starts the producer threads, takes MESSAGES values on the benchmark thread and
// joins the producers, so thread start and join are part of the measured time. In a ping-pong case
// one helper thread lives through all iterations and answers v with v + 1 over a second queue, so
// a single message is in flight at a time. The helper has to be told to stop after the loop and
// before the join.
constexpr u64 MESSAGES = 200000;

// The queue a user writes in a few lines.
class MutexQueue {
public:
    // The inner block releases the mutex before the notify, so a woken consumer does not run
    // straight into a lock still held by the producer.
    void push(u64 v) {
        {
            std::lock_guard<std::mutex> g(m_);
            q_.push_back(v);
        }
        cv_.notify_one();
    }
    u64 pop() {
        std::unique_lock<std::mutex> g(m_);
        // The predicate is tested under the lock before sleeping and after each wakeup. A value
        // pushed before the wait is therefore seen at once, and a spurious wakeup on an empty
        // deque goes back to sleep, which keeps front() below valid.
        cv_.wait(g, [&] { return !q_.empty(); });
        u64 v = q_.front();
        q_.pop_front();
        return v;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<u64> q_;
};

void BM_throughput_kelp_channel(benchmark::State& state) {
    const u64 producers = static_cast<u64>(state.range(0));
    for (auto _ : state) {
        auto [tx, rx] = mpsc::channel<u64>();
        std::vector<mpsc::Sender<u64>> senders;
        // All clones are stored before the first thread starts: the threads hold pointers to
        // elements, and a later push_back could reallocate the vector under them.
        for (u64 p = 0; p < producers; ++p) senders.push_back(tx.clone());
        std::vector<std::thread> ts;
        for (u64 p = 0; p < producers; ++p)
            ts.emplace_back([p, producers, s = &senders[p]] {
                // Striding splits the range without shared state. With 4 producers, producer 1
                // sends 1, 5, 9 up to 199997, and together they send each value below MESSAGES
                // once.
                for (u64 i = p; i < MESSAGES; i += producers) (void)s->send(i);
            });
        u64 sum = 0;
        // The count ends this loop, not a disconnect, since tx and the clones in senders are still
        // alive here.
        for (u64 n = 0; n < MESSAGES; ++n) sum += rx.recv().unwrap();
        benchmark::DoNotOptimize(sum);
        // Destroying a joinable std::thread terminates the program, so the join must come before
        // ts leaves scope.
        for (auto& t : ts) t.join();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * MESSAGES));
}
// Real time is needed because the producers' work does not show in the CPU time of the benchmark
// thread.
BENCHMARK(BM_throughput_kelp_channel)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

void BM_throughput_moodycamel(benchmark::State& state) {
    const u64 producers = static_cast<u64>(state.range(0));
    for (auto _ : state) {
        moodycamel::BlockingConcurrentQueue<u64> q;
        std::vector<std::thread> ts;
        for (u64 p = 0; p < producers; ++p)
            ts.emplace_back([p, producers, &q] {
                // Created inside the thread, the token belongs to one producer and is gone before
                // the join returns, thus before q is destroyed.
                moodycamel::ProducerToken token(q);
                for (u64 i = p; i < MESSAGES; i += producers) q.enqueue(token, i);
            });
        moodycamel::ConsumerToken ctoken(q);
        u64 sum = 0;
        for (u64 n = 0; n < MESSAGES; ++n) {
            u64 v;
            q.wait_dequeue(ctoken, v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
        for (auto& t : ts) t.join();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * MESSAGES));
}
BENCHMARK(BM_throughput_moodycamel)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

void BM_throughput_mutex_deque(benchmark::State& state) {
    const u64 producers = static_cast<u64>(state.range(0));
    for (auto _ : state) {
        MutexQueue q;
        std::vector<std::thread> ts;
        for (u64 p = 0; p < producers; ++p)
            ts.emplace_back([p, producers, &q] {
                for (u64 i = p; i < MESSAGES; i += producers) q.push(i);
            });
        u64 sum = 0;
        for (u64 n = 0; n < MESSAGES; ++n) sum += q.pop();
        benchmark::DoNotOptimize(sum);
        for (auto& t : ts) t.join();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * MESSAGES));
}
BENCHMARK(BM_throughput_mutex_deque)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

// One iteration: a message to the helper and its reply back.
void BM_pingpong_kelp_channel(benchmark::State& state) {
    auto to = mpsc::channel<u64>();
    auto back = mpsc::channel<u64>();
    auto& to_tx = to.first;
    auto& back_rx = back.second;
    std::thread helper([&] {
        // The loop ends when the sending side of `to` is gone, so this helper needs no stop value.
        for (u64 v : to.second.iter()) (void)back.first.send(v + 1);
    });
    u64 v = 0;
    for (auto _ : state) {
        (void)to_tx.send(v);
        // The reply becomes the next message: v goes 0, 1, 2 and so on, and no iteration can start
        // before the previous round trip is complete.
        v = back_rx.recv().unwrap();
    }
    { auto done = std::move(to.first); }
    // The sender was moved into a block-local and destroyed just above. Were it still alive, the
    // helper would keep waiting and this join would hang.
    helper.join();
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_pingpong_kelp_channel)->UseRealTime();

void BM_pingpong_moodycamel(benchmark::State& state) {
    moodycamel::BlockingConcurrentQueue<u64> to, back;
    std::thread helper([&] {
        for (;;) {
            u64 v;
            to.wait_dequeue(v);
            // All ones is the stop value. Real messages count up from 0 by one per iteration, so
            // they do not get there in practice.
            if (v == ~u64{0}) return;
            back.enqueue(v + 1);
        }
    });
    u64 v = 0;
    for (auto _ : state) {
        to.enqueue(v);
        back.wait_dequeue(v);
    }
    // Sent after the last reply has been taken, so the helper finds nothing else in the queue; it
    // must precede the join.
    to.enqueue(~u64{0});
    helper.join();
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_pingpong_moodycamel)->UseRealTime();

void BM_pingpong_mutex_deque(benchmark::State& state) {
    MutexQueue to, back;
    std::thread helper([&] {
        for (;;) {
            u64 v = to.pop();
            if (v == ~u64{0}) return;
            back.push(v + 1);
        }
    });
    u64 v = 0;
    for (auto _ : state) {
        to.push(v);
        v = back.pop();
    }
    // Same stop value as above; without it the helper would block in pop() and the join would not
    // return.
    to.push(~u64{0});
    helper.join();
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_pingpong_mutex_deque)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
