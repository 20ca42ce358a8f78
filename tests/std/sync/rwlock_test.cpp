/*
 * Checks that the reader-writer lock admits several readers, keeps writers alone and is poisoned
 * by a panicking writer but not by a panicking reader. Blocking calls on a lock that the same
 * thread already holds are expected to panic, while the try forms return an error. The last test
 * uses the lower-level static lock directly.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "std/src/sync/sync.h"
#include "std/src/sys_common/rwlock.h"
#include "support/support.h"

namespace {

using namespace kelp::prelude;
using kelp::std::panic::catch_unwind;
using kelp::std::sync::RwLock;

std::string s(const String& x) { return std::string(x.view()); }

TEST(RwLock, ReadersShareWritersExclude) {
    RwLock<int> l(0);
    {
        auto r1 = l.read().unwrap();
        auto r2 = l.read().unwrap();
        EXPECT_TRUE(l.try_write().is_err());
        // Another thread asks, so the answers do not rest on this thread's own holds.
        std::thread([&] {
            EXPECT_TRUE(l.try_read().is_ok());
            EXPECT_TRUE(l.try_write().error().is_would_block());
        }).join();
    }
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&] {
            // Each guard is a temporary that ends with its statement, so the write hold is gone
            // before the same thread reads. 4 threads times 2000 adds make 8000.
            for (int i = 0; i < 2000; ++i) {
                *l.write().unwrap() += 1;
                (void)*l.read().unwrap();
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(*l.read().unwrap(), 8000);
}

TEST(RwLock, SelfDeadlocksThatTheCLibraryReportsPanicAndReleaseTheLock) {
    RwLock<int> l(0);
    {
        // w stays alive to the end of the block, so each attempt below meets this thread's own
        // write hold.
        auto w = l.write().unwrap();
        EXPECT_PANIC((void)l.read(), "rwlock read lock would result in deadlock");
        EXPECT_PANIC((void)l.write(), "rwlock write lock would result in deadlock");
        EXPECT_TRUE(l.try_read().is_err());
        EXPECT_TRUE(l.try_write().is_err());
    }
    // Still only held by nobody: neither failed attempt kept a hold.
    EXPECT_TRUE(l.try_write().is_ok());
}

TEST(RwLock, OnlyAWriterThatPanicsPoisons) {
    RwLock<int> l(1);
    kelp_test::QuietPanics quiet;
    (void)catch_unwind([&] {
        auto r = l.read().unwrap();
        kelp::core::panicking::panic("reader panics");
    });
    EXPECT_FALSE(l.is_poisoned());
    (void)catch_unwind([&] {
        auto w = l.write().unwrap();
        kelp::core::panicking::panic("writer panics");
    });
    EXPECT_TRUE(l.is_poisoned());
    EXPECT_TRUE(l.read().is_err());
    // into_poisoned picks the poison error out of the try error, and into_inner then yields the
    // write guard. That guard is a temporary, so the lock is free for the formatting that follows.
    EXPECT_EQ(*l.try_write().unwrap_err().into_poisoned().unwrap().into_inner(), 1);
    EXPECT_EQ(s(KELP_FORMAT("{:?}", l)), "RwLock { data: 1, poisoned: true }");
    // w is an Err because of the poison, but it still holds the write lock, hence the placeholder
    // below.
    auto w = l.write();
    EXPECT_EQ(s(KELP_FORMAT("{:?}", l)), "RwLock { data: <locked>, poisoned: true }");
}

TEST(StaticRWLock, NestedReadsOnOneThreadSucceed) {
    static constinit kelp::std::sys_common::rwlock::RWLock LOCK;
    static_assert(std::is_trivially_destructible_v<kelp::std::sys_common::rwlock::RWLock>);
    auto a = LOCK.read();
    auto b = LOCK.read();
    EXPECT_FALSE(LOCK.raw().try_write());
}

}  // namespace
