/*
 * Exercises the poisoning mutex, the debug texts of the sync types, the static lock and the
 * re-entrant lock. The mutex tests read the outcome of lock and try_lock from a Result: an Ok
 * carries the guard, and the Err of a poisoned lock carries one too, so the data stays reachable.
 * The poison helper lets a panic unwind through a live guard, and tests call it before they check
 * what later calls return. Where threads share a counter, they are joined before the final read.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "std/src/sync/sync.h"
#include "std/src/sys_common/mutex.h"
#include "std/src/sys_common/remutex.h"
#include "support/panic_safety.h"
#include "support/support.h"

namespace {

using namespace kelp::prelude;
using kelp::std::sync::Mutex;
using kelp::std::sync::MutexGuard;
using kelp::std::sync::TryLockError;
using kelp::std::panic::catch_unwind;

std::string s(const String& x) { return std::string(x.view()); }

// Panics while holding the lock, caught so the test goes on.
template <class T>
void poison(const Mutex<T>& m) {
    kelp_test::QuietPanics quiet;
    auto r = catch_unwind([&] {
        // g is a local of the closure, so the panic destroys it during unwinding, and that marks
        // the mutex. The mutex must be free and not yet poisoned when this runs.
        auto g = m.lock().unwrap();
        kelp::core::panicking::panic("inside the lock");
    });
    // ASSERT_TRUE returns from this helper only; the calling test carries on after a failure here.
    ASSERT_TRUE(r.is_err());
}

TEST(Mutex, GuardGivesExclusiveAccessAcrossThreads) {
    Mutex<u64> m(0);
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&] {
            // The guard is a temporary that lives to the end of the statement, so the read, the
            // add and the store all happen under the lock. 4 threads times 10000 adds reach 40000
            // only if no update is lost.
            for (int i = 0; i < 10000; ++i) *m.lock().unwrap() += 1;
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(*m.lock().unwrap(), 40000u);
    EXPECT_FALSE(m.is_poisoned());
}

TEST(Mutex, PanicWhileHoldingPoisonsAndTheLockStaysUsable) {
    Mutex<int> m(5);
    poison(m);
    EXPECT_TRUE(m.is_poisoned());
    auto r = m.lock();
    ASSERT_TRUE(r.is_err());
    // The error already holds the lock through the guard inside it. into_inner moves that guard
    // out; it does not lock a second time.
    MutexGuard<int> g = std::move(r).unwrap_err().into_inner();
    EXPECT_EQ(*g, 5);
    *g = 6;
    // The lock is held by g: try_lock must not succeed.
    auto t = m.try_lock();
    // The mutex is poisoned as well as held, and the hold decides the answer: a Poisoned error
    // would have to carry a guard, which cannot be had now.
    ASSERT_TRUE(t.is_err());
    EXPECT_TRUE(t.error().is_would_block());
}

TEST(Mutex, GuardTakenDuringUnwindingDoesNotPoison) {
    Mutex<int> m(0);
    // d is destroyed by unwinding, so its guard is taken and released while the panic is already
    // under way. Only a panic that begins during the hold poisons, so the mutex must come out
    // unmarked.
    struct LocksInDestructor {
        const Mutex<int>* m;
        ~LocksInDestructor() { *m->lock().unwrap() += 1; }
    };
    {
        kelp_test::QuietPanics quiet;
        auto r = catch_unwind([&] {
            LocksInDestructor d{&m};
            kelp::core::panicking::panic("unwinding");
        });
        ASSERT_TRUE(r.is_err());
    }
    EXPECT_FALSE(m.is_poisoned());
    // The 1 proves that the destructor really ran and took the lock.
    EXPECT_EQ(*m.lock().unwrap(), 1);
}

TEST(Mutex, UnwrapOfPoisonedLockPanicsWithQuotedDebugForm) {
    Mutex<int> m(0);
    poison(m);
    EXPECT_PANIC((void)m.lock().unwrap(), "called `Result::unwrap()` on an `Err` value: \"PoisonError { inner: .. }\"");
}

TEST(Mutex, TryLockReportsWouldBlockPoisonedAndSuccess) {
    Mutex<int> m(1);
    {
        auto ok = m.try_lock();
        ASSERT_TRUE(ok.is_ok());
        // The join sits inside the block, so ok holds the lock for the whole life of the other
        // thread.
        std::thread([&] {
            auto other = m.try_lock();
            ASSERT_TRUE(other.is_err());
            EXPECT_EQ(other.error().kind(), TryLockError<MutexGuard<int>>::Kind::WouldBlock);
        }).join();
    }
    // ok must be gone by now, because poison locks m on this same thread.
    poison(m);
    auto p = m.try_lock();
    ASSERT_TRUE(p.is_err());
    EXPECT_EQ(p.error().kind(), TryLockError<MutexGuard<int>>::Kind::Poisoned);
    EXPECT_EQ(s(KELP_FORMAT("{:?}", p.error())), "Poisoned(\"PoisonError { inner: .. }\")");
}

TEST(Mutex, IntoInnerAndGetMutReportPoisonButGiveTheValue) {
    Mutex<String> m(String::from("x"));
    EXPECT_EQ(s(m.get_mut().unwrap()), "x");
    poison(m);
    // Consuming the mutex gives Err because of the poison, but the error owns the String, so the
    // value is not lost.
    auto r = std::move(m).into_inner();
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(s(std::move(r).unwrap_err().into_inner()), "x");
}

TEST(Mutex, MovedMutexKeepsDataAndPoisonAndMovedFromPanics) {
    Mutex<int> a(3);
    poison(a);
    Mutex<int> b(std::move(a));
    EXPECT_TRUE(b.is_poisoned());
    // The guard inside the error is a temporary that dies with this statement, which leaves b free
    // for the later lock.
    EXPECT_EQ(*std::move(b.lock()).unwrap_err().into_inner(), 3);
    EXPECT_PANIC((void)a.lock(), "use of a moved-from mutex");
    MutexGuard<int> g = b.lock().unwrap_err().into_inner();
    // The hold passes to h and leaves g empty. h is declared after b, so it unlocks before b is
    // destroyed.
    MutexGuard<int> h = std::move(g);
    EXPECT_PANIC((void)*g, "use of a moved-from lock guard");
}

TEST(SyncDebugForms, MatchTheirFixedTexts) {
    using kelp::std::sync::Barrier;
    using kelp::std::sync::BarrierWaitResult;
    using kelp::std::sync::Condvar;
    using kelp::std::sync::Once;
    using kelp::std::sync::WaitTimeoutResult;
    kelp::std::sync::PoisonError<int> pe(1);
    Once once;
    Condvar cv;
    Barrier barrier(2);
    // Width applies to the whole text: `Once { .. }` has 11 characters, so >13 puts two spaces
    // before it, and `Condvar { .. }` has 14, so <16 puts two after it.
    struct Case {
        String got;
        const char* want;
    } cases[] = {
        {KELP_FORMAT("{:?}", pe), "\"PoisonError { inner: .. }\""},
        {KELP_FORMAT("{}", pe), "poisoned lock: another thread panicked while holding it"},
        {KELP_FORMAT("{:?}", once), "Once { .. }"},
        {KELP_FORMAT("[{:>13?}]", once), "[  Once { .. }]"},
        {KELP_FORMAT("{:?}", cv), "Condvar { .. }"},
        {KELP_FORMAT("[{:<16?}]", cv), "[Condvar { .. }  ]"},
        {KELP_FORMAT("{:?}", barrier), "Barrier { .. }"},
        {KELP_FORMAT("{:?}", BarrierWaitResult(true)), "BarrierWaitResult { is_leader: true }"},
        {KELP_FORMAT("{:?}", WaitTimeoutResult(false)), "WaitTimeoutResult(false)"},
        {KELP_FORMAT("{:#?}", WaitTimeoutResult(true)), "WaitTimeoutResult(\n    true,\n)"},
        {KELP_FORMAT("{}", TryLockError<int>::would_block()), "try_lock failed because the operation would block"},
        {KELP_FORMAT("{:?}", TryLockError<int>::would_block()), "WouldBlock"},
    };
    for (const Case& c : cases) EXPECT_EQ(s(c.got), c.want);
}

TEST(SyncDebugForms, MutexShowsDataOrLockedPlaceholder) {
    Mutex<int> m(7);
    EXPECT_EQ(s(KELP_FORMAT("{:?}", m)), "Mutex { data: 7, poisoned: false }");
    {
        // Formatting happens on the thread that holds g, so it must not wait for the lock; it
        // prints a placeholder instead of the data.
        auto g = m.lock().unwrap();
        EXPECT_EQ(s(KELP_FORMAT("{:?}", m)), "Mutex { data: <locked>, poisoned: false }");
    }
    poison(m);
    EXPECT_EQ(s(KELP_FORMAT("{:?}", m)), "Mutex { data: 7, poisoned: true }");
}

TEST(StaticMutex, SerialisesAndReleasesWhenTheGuardDies) {
    // constinit rejects a lock that needs code to run at start-up, and the assertion below rejects
    // one that needs a destructor at exit.
    static constinit kelp::std::sys_common::mutex::StaticMutex LOCK;
    static_assert(std::is_trivially_destructible_v<kelp::std::sys_common::mutex::StaticMutex>);
    u64 counter = 0;
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                auto g = LOCK.lock();
                // counter is a plain integer, so only the lock keeps the adds apart: 4 times 5000
                // gives 20000.
                ++counter;
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(counter, 20000u);
    auto g = LOCK.lock();
    auto moved = std::move(g);
    EXPECT_FALSE(LOCK.raw().try_lock()) << "still held by the moved guard";
}

TEST(ReentrantMutex, HolderMayLockAgainOthersMayNot) {
    using kelp::std::sys_common::remutex::ReentrantMutex;
    // The data sits in a RefCell because one thread can have several guards alive at once, so a
    // guard alone cannot grant exclusive access.
    ReentrantMutex<RefCell<int>> m(std::in_place, 0);
    m.init();
    auto g1 = m.lock();
    auto g2 = m.lock();
    {
        // This third hold ends with the block and leaves the two of g1 and g2. Another thread gets
        // in only when the count has gone from 2 through 1 to 0.
        auto g3 = m.try_lock();
        ASSERT_TRUE(g3.is_some());
        *(**g3).borrow_mut() += 1;
    }
    std::thread([&] { EXPECT_TRUE(m.try_lock().is_none()); }).join();
    { auto drop1 = std::move(g1); }
    std::thread([&] { EXPECT_TRUE(m.try_lock().is_none()) << "one hold is left"; }).join();
    { auto drop2 = std::move(g2); }
    // The guard obtained here is a temporary and is released before the thread ends, so the last
    // lock of the test does not wait.
    std::thread([&] { EXPECT_TRUE(m.try_lock().is_some()); }).join();
    EXPECT_EQ(*(*m.lock()).borrow(), 1);
}

}  // namespace

namespace {

// The mutex owns its data in one block with the lock: every value is dropped once and the block
// freed, whichever drop panics, through moves and into_inner.
TEST(Mutex, OwnsItsDataThroughPanickingDrops) {
    using kelp_test::DropBomb;
    EXPECT_TRUE(kelp_test::every_drop_panic([] {
        Mutex<Vec<DropBomb>> a{Vec<DropBomb>()};
        {
            auto g = a.lock().unwrap();
            for (int i = 0; i < 4; ++i) g->push(DropBomb(i));
        }
        Mutex<Vec<DropBomb>> b(std::move(a));
        b.lock().unwrap()->push(DropBomb(9));
        // c ends up owning six values: 0 to 3 pushed through a, 9 through b and 11 through its own
        // guard.
        Mutex<Vec<DropBomb>> c(std::move(b));
        c.lock().unwrap()->push(DropBomb(11));
        Mutex<Vec<DropBomb>> d{Vec<DropBomb>()};
        d.lock().unwrap()->push(DropBomb(10));
        // out takes the value 10 away from d. Being declared last, it is destroyed first, ahead of
        // the six values in c.
        Vec<DropBomb> out = std::move(d).into_inner().unwrap();
    }));
}

}  // namespace
