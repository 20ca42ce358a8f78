/*
 * Checks one-time initialisation and the thread barrier. A Once is driven by call_once, which
 * panics on a poisoned instance, and by call_once_force, which runs there too and shows the
 * closure the state. Atomic flags hold threads at a chosen point so that the race or the wait
 * under test takes place. The barrier tests look at who is named leader and whether a round lets
 * anyone out early.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "std/src/sync/sync.h"
#include "support/support.h"

namespace {

using namespace kelp::prelude;
using kelp::std::panic::catch_unwind;
using kelp::std::sync::Barrier;
using kelp::std::sync::Once;
using kelp::std::sync::OnceState;

std::string s(const String& x) { return std::string(x.view()); }

TEST(Once, ManyRacingThreadsRunTheInitialiserOnceAndAllSeeItsWrites) {
    for (int round = 0; round < 20; ++round) {
        // Each round needs a new Once, because a completed one does not run a closure again.
        Once once;
        std::atomic<int> runs{0};
        int value = 0;  // plain: the Once must publish it
        // The threads spin on this until all eight have been started, so that they reach call_once
        // close together.
        std::atomic<bool> go{false};
        std::vector<std::thread> ts;
        std::vector<int> seen(8, -1);
        for (int t = 0; t < 8; ++t)
            ts.emplace_back([&, t] {
                while (!go.load()) std::this_thread::yield();
                once.call_once([&] {
                    // The sleep keeps the initialiser busy while the others arrive, which makes
                    // them wait instead of finding it done.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    value = 42;
                    runs.fetch_add(1);
                });
                // This reads value without a lock. It is sound only if call_once returns after the
                // initialiser has finished and its writes are visible here. Each thread writes its
                // own element of seen.
                seen[t] = value;
            });
        go.store(true);
        for (auto& t : ts) t.join();
        EXPECT_EQ(runs.load(), 1);
        EXPECT_EQ(seen, std::vector<int>(8, 42));
        EXPECT_TRUE(once.is_completed());
    }
}

TEST(Once, PanickingInitialiserPoisonsAndWakesWaiters) {
    Once once;
    // started tells that the initialiser is inside its closure, so the waiters begin after that;
    // release then lets it panic.
    std::atomic<bool> started{false}, release{false};
    std::vector<std::string> waiter_results(3);
    std::vector<std::thread> waiters;
    kelp_test::QuietPanics quiet;
    std::thread initialiser([&] {
        auto r = catch_unwind([&] {
            once.call_once([&] {
                started.store(true);
                while (!release.load()) std::this_thread::yield();
                kelp::core::panicking::panic("init failed");
            });
        });
        EXPECT_TRUE(r.is_err());
    });
    while (!started.load()) std::this_thread::yield();
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&, i] {
            auto r = catch_unwind([&] { once.call_once([] { FAIL() << "a plain call never reruns"; }); });
            if (r.is_err()) {
                // The message is expected as a str payload; with another type the unwrap would
                // panic in the waiter thread.
                Box<kelp::str> text = std::move(r).unwrap_err().downcast<kelp::str>().unwrap();
                waiter_results[i] = std::string(text->view());
            }
        });
    // Gives the waiters time to block. One that comes later still gets the same panic, as the Once
    // is poisoned by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.store(true);
    initialiser.join();
    for (auto& w : waiters) w.join();
    for (const auto& r : waiter_results) EXPECT_EQ(r, "Once instance has previously been poisoned");

    bool saw_poison = false;
    // is_poisoned tells how the Once stood before this call. The closure returns normally, so the
    // Once is complete afterwards.
    once.call_once_force([&](const OnceState& st) { saw_poison = st.is_poisoned(); });
    EXPECT_TRUE(saw_poison);
    EXPECT_TRUE(once.is_completed());
    once.call_once_force([](const OnceState&) { FAIL() << "complete is final"; });
}

TEST(Once, PoisonFromTheStateLeavesItPoisonedWithoutAPanic) {
    Once once;
    // The closure returns without a panic, yet calling poison on its state makes the Once end
    // poisoned, not complete.
    once.call_once_force([](const OnceState& st) {
        EXPECT_EQ(s(KELP_FORMAT("{:?}", st)), "OnceState { poisoned: false, set_state_on_drop_to: Cell { value: 3 } }");
        st.poison();
    });
    EXPECT_FALSE(once.is_completed());
    EXPECT_PANIC(once.call_once([] {}), "Once instance has previously been poisoned");
    int runs = 0;
    once.call_once_force([&](const OnceState& st) {
        EXPECT_TRUE(st.is_poisoned());
        ++runs;
    });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(once.is_completed());
}

TEST(Barrier, ZeroOrOneThreadsNeverBlockAndEveryWaitLeads) {
    for (usize n : {usize{0}, usize{1}}) {
        Barrier b(n);
        // With a count of 0 or 1 a single caller fills the generation, so it leads each time; a
        // wait that blocked would hang the test.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(b.wait().is_leader());
    }
}

TEST(Barrier, OneLeaderPerGenerationAcrossReuses) {
    constexpr int THREADS = 5, ROUNDS = 50;
    Barrier b(THREADS);
    std::atomic<int> leaders{0};
    std::vector<std::atomic<int>> arrived(ROUNDS);
    std::atomic<bool> early{false};
    std::vector<std::thread> ts;
    for (int t = 0; t < THREADS; ++t)
        ts.emplace_back([&] {
            for (int r = 0; r < ROUNDS; ++r) {
                // The add must come before wait. Then all 5 adds of round r have happened by the
                // time any thread gets past the barrier, which the check below relies on.
                arrived[r].fetch_add(1);
                if (b.wait().is_leader()) leaders.fetch_add(1);
                // Nobody leaves a round before everyone has arrived in it.
                if (arrived[r].load() != THREADS) early.store(true);
            }
        });
    for (auto& t : ts) t.join();
    // 5 threads wait 50 times each, 250 waits in all, and one in five leads.
    EXPECT_EQ(leaders.load(), ROUNDS);
    EXPECT_FALSE(early.load());
}

}  // namespace
