#include <atomic>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "std/src/panic/panic.h"
#include "std/src/thread/thread.h"
#include "support/support.h"

namespace {

using namespace kelp::prelude;
using kelp::std::panic::catch_unwind;
using kelp::std::panic::resume_unwind;
namespace panic_count = kelp::std::panicking::panic_count;

// Records its frame number when destroyed, and what the thread's panic state was then.
struct Guard {
    int frame;
    std::vector<int>* log;
    std::vector<bool>* panicking;
    ~Guard() {
        log->push_back(frame);
        panicking->push_back(kelp::std::thread::panicking());
    }
};

// A payload that counts its own destructions.
struct Counted {
    int* drops;
    int value;
    Counted(int* d, int v) : drops(d), value(v) {}
    Counted(Counted&& o) noexcept : drops(std::exchange(o.drops, nullptr)), value(o.value) {}
    ~Counted() {
        if (drops) ++*drops;
    }
};

__attribute__((noinline)) int raise(Box<Any>& payload) { resume_unwind(std::move(payload)); }
// Called through a pointer the compiler cannot see through, so the recursion has a base case.
int (*volatile raise_fn)(Box<Any>&) = raise;

__attribute__((noinline)) int descend(int frame, int depth, std::vector<int>& log, std::vector<bool>& panicking,
                                      Box<Any>& payload) {
    Guard g{frame, &log, &panicking};
    if (frame == depth) return raise_fn(payload);
    return descend(frame + 1, depth, log, panicking, payload) + 1;  // not a tail call: g outlives it
}

TEST(CatchUnwind, PanicThroughTwentyFramesRunsEveryDestructorOnceInnermostFirst) {
    std::vector<int> log;
    std::vector<bool> panicking;
    int drops = 0;
    Box<Any> payload = Box<Any>::new_(Counted(&drops, 42));
    void* raw = payload.raw();
    auto r = catch_unwind([&] { return descend(1, 20, log, panicking, payload); });
    ASSERT_TRUE(r.is_err());
    std::vector<int> expected;
    for (int i = 20; i >= 1; --i) expected.push_back(i);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(panicking, std::vector<bool>(20, true));
    Box<Any> caught = std::move(r).unwrap_err();
    EXPECT_EQ(caught.raw(), raw) << "the payload object itself travels with the panic";
    ASSERT_TRUE(caught.is<Counted>());
    EXPECT_EQ(caught.downcast_ref<Counted>().unwrap().value, 42);
    EXPECT_EQ(drops, 0);
    { Box<Any> dropped = std::move(caught); }
    EXPECT_EQ(drops, 1);
}

TEST(CatchUnwind, CountsAreRestoredAndPanickingIsFalseAfterTheCatch) {
    EXPECT_FALSE(kelp::std::thread::panicking());
    usize inside_local = 0, inside_global = 0;
    auto r = catch_unwind([&] {
        struct Probe {
            usize* local;
            usize* global;
            ~Probe() {
                *local = panic_count::get();
                *global = panic_count::GLOBAL_PANIC_COUNT.load(kelp::core::sync::atomic::Ordering::SeqCst);
            }
        } probe{&inside_local, &inside_global};
        resume_unwind(Box<Any>::new_(1));
    });
    EXPECT_TRUE(r.is_err());
    EXPECT_EQ(inside_local, 1u);
    EXPECT_EQ(inside_global, 1u);
    EXPECT_EQ(panic_count::get(), 0u);
    EXPECT_EQ(panic_count::GLOBAL_PANIC_COUNT.load(kelp::core::sync::atomic::Ordering::SeqCst), 0u);
    EXPECT_FALSE(kelp::std::thread::panicking());
}

TEST(CatchUnwind, GlobalCountSpansThreadsWhileEachThreadKeepsItsOwn) {
    std::atomic<int> stage{0};
    usize global_seen = 0;
    bool other_panicking = true;
    std::thread other([&] {
        while (stage.load() != 1) std::this_thread::yield();
        global_seen = panic_count::GLOBAL_PANIC_COUNT.load(kelp::core::sync::atomic::Ordering::SeqCst);
        other_panicking = kelp::std::thread::panicking();
        stage.store(2);
    });
    (void)catch_unwind([&] {
        // Holds this thread mid-unwinding until the other one has looked.
        struct Hold {
            std::atomic<int>* stage;
            ~Hold() {
                stage->store(1);
                while (stage->load() != 2) std::this_thread::yield();
            }
        } hold{&stage};
        resume_unwind(Box<Any>::new_(0));
    });
    other.join();
    EXPECT_EQ(global_seen, 1u);
    EXPECT_FALSE(other_panicking);
    EXPECT_EQ(panic_count::GLOBAL_PANIC_COUNT.load(kelp::core::sync::atomic::Ordering::SeqCst), 0u);
}

TEST(CatchUnwind, ReturnsTheValueWhenNothingPanics) {
    auto a = catch_unwind([] { return 7; });
    ASSERT_TRUE(a.is_ok());
    EXPECT_EQ(a.value(), 7);
    auto b = catch_unwind([] { return String::from("moved out"); });
    EXPECT_EQ(std::move(b).unwrap().as_str(), str("moved out"));
    int target = 3;
    auto ref = catch_unwind([&]() -> int& { return target; });
    static_assert(std::is_same_v<decltype(ref), Result<int&, Box<Any>>>);
    EXPECT_EQ(&std::move(ref).unwrap(), &target);
    // Values of up to two words come back through the boundary in registers, of every class.
    struct Pair {
        u64 a, b;
    };
    struct Mixed {
        double d;
        u32 n;
    };
    volatile double half = 0.5;
    EXPECT_EQ(std::move(catch_unwind([&] { return half * 5; })).unwrap(), 2.5);
    Pair p = std::move(catch_unwind([] { return Pair{~u64(0), 7}; })).unwrap();
    EXPECT_EQ(p.a, ~u64(0));
    EXPECT_EQ(p.b, 7u);
    Mixed m = std::move(catch_unwind([&] { return Mixed{half, 9}; })).unwrap();
    EXPECT_EQ(m.d, 0.5);
    EXPECT_EQ(m.n, 9u);
    int calls = 0;
    auto c = catch_unwind([&] { ++calls; });
    static_assert(std::is_same_v<decltype(c), Result<Unit, Box<Any>>>);
    EXPECT_TRUE(c.is_ok());
    EXPECT_EQ(calls, 1);
}

TEST(CatchUnwind, NestedBoundariesAndResumeUnwindReachTheOuterOne) {
    int inner_caught = 0;
    auto outer = catch_unwind([&] {
        auto inner = catch_unwind([] { resume_unwind(Box<Any>::new_(String::from("first"))); });
        ++inner_caught;
        EXPECT_EQ(panic_count::get(), 0u);
        resume_unwind(std::move(inner).unwrap_err());
    });
    EXPECT_EQ(inner_caught, 1);
    ASSERT_TRUE(outer.is_err());
    EXPECT_EQ(std::move(outer).unwrap_err().downcast_ref<String>().unwrap().as_str(), str("first"));
    EXPECT_EQ(panic_count::get(), 0u);
}

// The boundary does not go through the C++ runtime, which would end the process on a foreign
// exception caught while it handles one of its own.
TEST(CatchUnwind, CatchesInsideACppCatchHandler) {
    bool caught = false;
    try {
        throw 1;
    } catch (int) {
        auto r = catch_unwind([] { resume_unwind(Box<Any>::new_(3)); });
        caught = r.is_err() && *std::move(r).unwrap_err().downcast_ref<int>() == 3;
    }
    EXPECT_TRUE(caught);
}

bool inside_cxx_handler() { return *__kelp_cxx_caught_exceptions() != nullptr; }

// Panics that pass through C++ handlers inside the boundary: the handlers end as unwinding leaves
// them, so the boundary catches with no C++ exception in hand, and none stays behind.
TEST(CatchUnwind, PanicsLeavingCppHandlersInsideTheBoundary) {
    auto from_handler = catch_unwind([] {
        try {
            throw 1;
        } catch (int) {
            EXPECT_TRUE(inside_cxx_handler());
            resume_unwind(Box<Any>::new_(5));
        }
    });
    ASSERT_TRUE(from_handler.is_err());
    EXPECT_EQ(*std::move(from_handler).unwrap_err().downcast_ref<int>(), 5);
    EXPECT_EQ(std::uncaught_exceptions(), 0);
    auto rethrown = catch_unwind([] {
        try {
            resume_unwind(Box<Any>::new_(String::from("again")));
        } catch (...) {
            throw;
        }
    });
    EXPECT_EQ(std::move(rethrown).unwrap_err().downcast_ref<String>().unwrap().as_str(), str("again"));
    // (libstdc++ counts a rethrown foreign exception as uncaught for good, so that count is
    // not checked after `throw;`.)
    EXPECT_FALSE(inside_cxx_handler());
    EXPECT_EQ(panic_count::get(), 0u);
    // The C++ runtime's own state is intact: its exceptions still work.
    bool caught = false;
    try {
        throw std::string("c++");
    } catch (const std::string& s) {
        caught = s == "c++";
    }
    EXPECT_TRUE(caught);
}

// A boundary inside a C++ handler, around a panic that leaves another C++ handler.
TEST(CatchUnwind, InsideAHandlerAroundAnotherHandler) {
    int got = 0;
    try {
        throw 1;
    } catch (int) {
        auto r = catch_unwind([] {
            try {
                throw 2.0;
            } catch (double) {
                resume_unwind(Box<Any>::new_(7));
            }
        });
        got = *std::move(r).unwrap_err().downcast_ref<int>();
        EXPECT_TRUE(inside_cxx_handler());
    }
    EXPECT_EQ(got, 7);
    EXPECT_FALSE(inside_cxx_handler());
}

TEST(CatchUnwind, PanicsAreCaughtAgainAfterACatch) {
    for (int i = 0; i < 1000; ++i) {
        auto r = catch_unwind([i] { resume_unwind(Box<Any>::new_(i)); });
        ASSERT_EQ(*std::move(r).unwrap_err().downcast_ref<int>(), i);
    }
    EXPECT_EQ(panic_count::GLOBAL_PANIC_COUNT.load(kelp::core::sync::atomic::Ordering::SeqCst), 0u);
}

}  // namespace

namespace {

TEST(CatchUnwind, BeginPanicWithAnOwnedStringCarriesTheStringItself) {
    kelp_test::QuietPanics quiet;
    // A view of the text would dangle once unwinding has dropped the String.
    auto r = catch_unwind([] { kelp::std::panicking::begin_panic(String::from("owned text")); });
    Box<Any> payload = std::move(r).unwrap_err();
    ASSERT_TRUE(payload.is<String>());
    EXPECT_EQ(payload.downcast_ref<String>()->as_str(), str("owned text"));
}

TEST(CatchUnwind, HookThatLeavesByUnwindingAbandonsItsPanicsCount) {
    kelp_test::QuietPanics quiet;
    kelp::std::panicking::set_hook([](const kelp::PanicInfo&) { resume_unwind(Box<Any>::new_(5)); });
    auto r = catch_unwind([] { kelp::core::panicking::panic("replaced by the hook"); });
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(*std::move(r).unwrap_err().downcast_ref<int>(), 5);
    EXPECT_EQ(panic_count::get(), 0u);
    EXPECT_EQ(panic_count::GLOBAL_PANIC_COUNT.load(kelp::core::sync::atomic::Ordering::SeqCst), 0u);
    EXPECT_FALSE(kelp::std::thread::panicking());
}

}  // namespace
