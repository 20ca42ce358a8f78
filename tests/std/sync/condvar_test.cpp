/*
 * Exercises waits on a condition variable: with a predicate, with a time limit, on a poisoned
 * mutex and with a second mutex. A wait takes the guard by value and hands a guard back in its
 * result, which timed waits pair with a time-out flag. State shared with a notifying thread is
 * changed under the mutex, and the tests hold for spurious wake-ups too.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "std/src/sync/sync.h"
#include "std/src/time/time.h"
#include "support/support.h"

namespace {

using namespace kelp::prelude;
using kelp::Duration;
using kelp::std::sync::Condvar;
using kelp::std::sync::Mutex;
using kelp::std::time::Instant;

TEST(Condvar, WaitWhileReturnsOnceTheConditionClearsDespiteSpuriousWakeUps) {
    Mutex<int> m(0);
    Condvar cv;
    std::thread producer([&] {
        for (int i = 1; i <= 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            *m.lock().unwrap() = i;
            cv.notify_all();  // wakes the waiter while the condition still holds, until i == 5
        }
    });
    auto g = cv.wait_while(m.lock().unwrap(), [](int& v) { return v < 5; }).unwrap();
    EXPECT_EQ(*g, 5);
    { auto done = std::move(g); }
    producer.join();
}

TEST(Condvar, TimedWaitReportsTimeOutAfterTheDuration) {
    Mutex<int> m(0);
    Condvar cv;
    Instant start = Instant::now();
    auto r = cv.wait_timeout(m.lock().unwrap(), Duration::from_millis(30)).unwrap();
    // A spurious wake-up may end the wait early: only a time-out must not come early.
    if (r.second.timed_out()) {
        EXPECT_GE(start.elapsed(), Duration::from_millis(30));
    }

    start = Instant::now();
    // The value stays 0, so the predicate never lets go and only the time-out can end this wait,
    // even after a spurious wake-up.
    auto w = cv.wait_timeout_while(std::move(r.first), Duration::from_millis(30), [](int& v) { return v == 0; }).unwrap();
    EXPECT_TRUE(w.second.timed_out());
    EXPECT_GE(start.elapsed(), Duration::from_millis(30));
    EXPECT_LT(start.elapsed(), Duration::from_secs(10));
}

TEST(Condvar, TimedWaitIsWokenByNotify) {
    Mutex<bool> m(false);
    Condvar cv;
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        *m.lock().unwrap() = true;
        cv.notify_one();
    });
    // If the notification comes before the wait, the predicate already sees `true` and nothing
    // blocks. The 60 seconds only bound a failing run.
    auto r = cv.wait_timeout_while(m.lock().unwrap(), Duration::from_secs(60), [](bool& ready) { return !ready; })
                 .unwrap();
    EXPECT_FALSE(r.second.timed_out());
    EXPECT_TRUE(*r.first);
    { auto done = std::move(r.first); }
    t.join();
}

TEST(Condvar, DeadlineBeyondTheClockRangeSaturatesInsteadOfFailing) {
    Mutex<bool> m(false);
    Condvar cv;
    std::atomic<bool> waiting{false};
    std::thread t([&] {
        auto g = m.lock().unwrap();
        // Set while the mutex is held: the main thread can change the flag only after the wait has
        // released the mutex, so its notification cannot fall before the wait.
        waiting.store(true);
        while (!*g) g = std::move(cv.wait_timeout(std::move(g), Duration::MAX).unwrap().first);
    });
    while (!waiting.load()) std::this_thread::yield();
    *m.lock().unwrap() = true;
    cv.notify_one();
    t.join();
}

TEST(Condvar, UsingTwoMutexesPanicsOnTheFirstWaitWithTheSecond) {
    Mutex<int> a(0), b(0);
    Condvar cv;
    (void)cv.wait_timeout(a.lock().unwrap(), Duration::from_millis(1)).unwrap();
    EXPECT_PANIC((void)cv.wait_timeout(b.lock().unwrap(), Duration::from_millis(1)),
                 "attempted to use a condition variable with two mutexes");
    // The first mutex stays usable with it; b's guard was released by the unwinding (and, as the
    // panic began while it was held, poisoned b).
    (void)cv.wait_timeout(a.lock().unwrap(), Duration::ZERO).unwrap();
    // `try_lock` fails for a held or a poisoned mutex; an error other than would-block proves that
    // b is poisoned but free.
    auto again = b.try_lock();
    ASSERT_TRUE(again.is_err());
    EXPECT_FALSE(again.error().is_would_block());
}

TEST(Condvar, WaitReturnsPoisonedGuardWhenTheMutexIsPoisoned) {
    Mutex<int> m(0);
    Condvar cv;
    {
        kelp_test::QuietPanics quiet;
        (void)kelp::std::panic::catch_unwind([&] {
            auto g = m.lock().unwrap();
            kelp::core::panicking::panic("poison");
        });
    }
    // `into_inner` takes the guard out of the error without clearing the poison, so the wait below
    // reports it again.
    auto g = m.lock().unwrap_err().into_inner();
    auto r = cv.wait_timeout(std::move(g), Duration::from_millis(1));
    EXPECT_TRUE(r.is_err());
}

}  // namespace
