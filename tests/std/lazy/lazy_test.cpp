/*
 * Checks that a value behind a once-cell or a lazy wrapper is computed a single time, whoever asks
 * first, and what remains when the computation fails. A cell whose initialiser panics or returns
 * an error stays empty and accepts another attempt, while a lazy value whose initialiser panics
 * refuses later use. Where threads must meet mid-initialisation, atomics form a handshake, so the
 * result does not depend on timing.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "std/src/lazy/lazy.h"
#include "std/src/sync/sync.h"
#include "support/support.h"

namespace {

using namespace kelp::prelude;
using kelp::std::lazy::StaticOnceCell;
using kelp::std::lazy::SyncLazy;
using kelp::std::lazy::SyncOnceCell;
using kelp::std::panic::catch_unwind;

std::string s(const String& x) { return std::string(x.view()); }

TEST(SyncOnceCell, GetIsEmptyWhileAnotherThreadRunsTheInitialiser) {
    SyncOnceCell<int> cell;
    std::atomic<bool> inside{false}, release{false};
    std::thread t([&] {
        EXPECT_EQ(cell.get_or_init([&] {
            inside.store(true);
            while (!release.load()) std::this_thread::yield();
            return 7;
        }),
                  7);
    });
    while (!inside.load()) std::this_thread::yield();
    // `inside` is set from within the initialiser, so the cell is certainly mid-run here. `get`
    // must answer at once instead of waiting, since `release` is still false.
    EXPECT_TRUE(cell.get().is_none());
    EXPECT_FALSE(cell.is_initialized());
    // Must come before the next `get_or_init`: that call waits for the first initialiser, which
    // itself spins until `release` is true.
    release.store(true);
    // A second initialiser waits for the first and never runs.
    EXPECT_EQ(cell.get_or_init([] { return 8; }), 7);
    t.join();
    EXPECT_EQ(*cell.get(), 7);
}

TEST(SyncOnceCell, PanickingInitialiserLeavesItEmptyForTheNextCaller) {
    SyncOnceCell<String> cell;
    {
        kelp_test::QuietPanics quiet;
        auto r = catch_unwind([&] { (void)cell.get_or_init([]() -> String { kelp::core::panicking::panic("no"); }); });
        ASSERT_TRUE(r.is_err());
    }
    EXPECT_TRUE(cell.get().is_none());
    EXPECT_EQ(s(cell.get_or_init([] { return String::from("yes"); })), "yes");
}

TEST(SyncOnceCell, SetTryInitTakeAndDebug) {
    SyncOnceCell<int> cell;
    EXPECT_EQ(s(KELP_FORMAT("{:?}", cell)), "SyncOnceCell(<uninit>)");
    auto failed = cell.get_or_try_init([]() -> Result<int, String> { return Err(String::from("bad")); });
    ASSERT_TRUE(failed.is_err());
    EXPECT_EQ(s(failed.error()), "bad");
    EXPECT_FALSE(cell.is_initialized());
    EXPECT_TRUE(cell.set(1).is_ok());
    // A full cell hands the rejected value back, so the error is 2 and the stored 1 survives; the
    // initialiser below, which would give 9, does not replace it either.
    EXPECT_EQ(cell.set(2).unwrap_err(), 2);
    EXPECT_EQ(cell.get_or_try_init([]() -> Result<int, String> { return Ok(9); }).unwrap(), 1);
    EXPECT_EQ(s(KELP_FORMAT("{:?}", cell)), "SyncOnceCell(1)");
    SyncOnceCell<int> copy(cell);
    EXPECT_EQ(*copy.get(), 1);
    // `take` empties the cell but leaves it usable, which is why `set(3)` succeeds afterwards.
    EXPECT_EQ(cell.take(), Some(1));
    EXPECT_TRUE(cell.get().is_none());
    EXPECT_TRUE(cell.set(3).is_ok());
    EXPECT_EQ(std::move(cell).into_inner(), Some(3));
}

TEST(SyncOnceCell, DropsItsValueOnceAndTakeMovesItOut) {
    // Moving hands the pointer on and nulls the source, so emptied shells add nothing and only the
    // last holder counts its destruction.
    struct Counted {
        int* drops;
        explicit Counted(int* d) : drops(d) {}
        Counted(Counted&& o) noexcept : drops(std::exchange(o.drops, nullptr)) {}
        ~Counted() {
            if (drops) ++*drops;
        }
    };
    int drops = 0;
    {
        SyncOnceCell<Counted> cell;
        (void)cell.get_or_init([&] { return Counted(&drops); });
        SyncOnceCell<Counted> moved(std::move(cell));
        EXPECT_TRUE(cell.get().is_none());
        EXPECT_EQ(drops, 0);
    }
    EXPECT_EQ(drops, 1);
}

struct Pinned {
    kelp::std::sync::Mutex<int> m;  // movable but placed once
    Pinned* self = nullptr;
    Pinned() : m(0) {}
};

TEST(StaticOnceCell, InitPinRunsOnTheValueInItsFinalPlace) {
    static constinit StaticOnceCell<Pinned> CELL;
    static_assert(std::is_trivially_destructible_v<StaticOnceCell<Pinned>>);
    int pins = 0;
    const Pinned& p = CELL.get_or_init_pin([] { return Pinned(); },
                                           [&](Pinned& v) {
                                               v.self = &v;
                                               ++pins;
                                           });
    // Holds only if the second callback ran on the object at its permanent address, not on a
    // temporary that was moved afterwards.
    EXPECT_EQ(p.self, &p);
    EXPECT_LE(pins, 1);  // 0 when a repeated run finds it initialised
    int before = pins;
    (void)CELL.get_or_init_pin([] { return Pinned(); }, [&](Pinned&) { ++pins; });
    EXPECT_EQ(pins, before);
}

TEST(SyncLazy, ComputesOnceOnFirstUseAndReportsPoisoning) {
    // Static, so the captureless lambdas can name it, and so it keeps its value alongside `lazy`
    // if the test body runs again.
    static std::atomic<int> calls{0};
    static SyncLazy<Vec<int>> lazy([] {
        calls.fetch_add(1);
        Vec<int> v;
        v.push(1);
        v.push(2);
        return v;
    });
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; ++i) ts.emplace_back([] { EXPECT_EQ(lazy->len(), 2u); });
    for (auto& t : ts) t.join();
    EXPECT_EQ(calls.load(), 1);

    SyncLazy bad([]() -> int { kelp::core::panicking::panic("init panics"); });
    {
        kelp_test::QuietPanics quiet;
        EXPECT_TRUE(catch_unwind([&] { return *bad; }).is_err());
    }
    // The first dereference passed on the initialiser's own panic; this one must fail with the
    // poisoning message instead.
    EXPECT_PANIC((void)*bad, "Lazy instance has previously been poisoned");
}

}  // namespace
