/*
 * Tests the `EXPECT_PANIC` macro itself and the panic hook that it swaps out while it runs.
 * Failures the macro should report are captured with gtest's `EXPECT_NONFATAL_FAILURE`, so a
 * mismatch inside it counts as success here. The hook is shared by all threads, so tests that
 * install one take it back out before they end.
 */
#include <gtest/gtest-spi.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/support.h"

namespace {

using namespace kelp::prelude;
namespace panicking = kelp::std::panicking;

TEST(ExpectPanic, ComparesStrAndStringPayloadsExactly) {
    EXPECT_PANIC(kelp::core::panicking::panic("exact"), "exact");
    // The index is passed first and the length second: 5 and 2 read as length 2, index 5 in the
    // message.
    EXPECT_PANIC(kelp::core::panicking::panic_bounds_check(5, 2), "index out of bounds: the len is 2 but the index is 5");
    EXPECT_NONFATAL_FAILURE(EXPECT_PANIC(kelp::core::panicking::panic("exact text"), "exact"),
                            "panicked with \"exact text\" instead of \"exact\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_PANIC((void)0, "anything"), "returned instead of panicking");
    EXPECT_NONFATAL_FAILURE(EXPECT_PANIC(panicking::begin_panic(3), "3"), "payload that is not text");
}

TEST(ExpectPanic, RestoresTheInstalledHook) {
    static int calls = 0;
    panicking::set_hook([](const kelp::PanicInfo&) { ++calls; });
    EXPECT_PANIC(kelp::core::panicking::panic("quiet"), "quiet");
    // Still 0 because the macro hides the installed hook; the plain `catch_unwind` that follows
    // raises it to 1, which shows the hook was put back.
    EXPECT_EQ(calls, 0);
    (void)kelp::std::panic::catch_unwind([] { kelp::core::panicking::panic("counted"); });
    EXPECT_EQ(calls, 1);
    (void)panicking::take_hook();
}

TEST(PanicHook, AnEmptyHookStandsForTheDefault) {
    // A moved-from or default-constructed hook has nothing to call.
    panicking::set_hook(panicking::Hook());
    panicking::Hook back = panicking::take_hook();
    EXPECT_TRUE(static_cast<bool>(back));
}

TEST(PanicHook, SeesPayloadLocationAndNoMessageForPlainValues) {
    static std::string seen;
    panicking::set_hook([](const kelp::PanicInfo& info) {
        const kelp::Location& loc = info.location().unwrap();
        seen = std::string(info.payload().downcast_ref<kelp::str>().unwrap().view()) + "@" +
               std::to_string(loc.line()) + ":" + std::to_string(loc.column()) +
               (info.message().is_some() ? " with message" : "");
    });
    // Built by hand, so the expected 12:34 does not shift when this source is edited.
    auto loc = kelp::Location::internal_constructor("x.kelp", 12, 34);
    (void)kelp::std::panic::catch_unwind([&] { panicking::begin_panic("plain", loc); });
    (void)panicking::take_hook();
    EXPECT_EQ(seen, "plain@12:34");
}

TEST(PanicHook, ConcurrentPanicsWhileTheHookIsReplaced) {
    static std::atomic<int> calls{0};
    constexpr int THREADS = 6, PANICS = 300;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    std::atomic<int> caught{0};
    // Installed before `go` is set, so no thread panics under the default hook.
    panicking::set_hook([](const kelp::PanicInfo&) { calls.fetch_add(1); });
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < PANICS; ++i) {
                auto r = kelp::std::panic::catch_unwind([i] { KELP_PANIC("panic {}", i); });
                if (r.is_err() && std::move(r).unwrap_err().is<String>()) caught.fetch_add(1);
            }
        });
    }
    go.store(true);
    // Every replacement waits for running hooks; each installed hook counts the same way.
    for (int i = 0; i < 200; ++i) panicking::set_hook([](const kelp::PanicInfo&) { calls.fetch_add(1); });
    // Join before taking the hook out; a panic still to come would otherwise miss the counter.
    for (auto& t : threads) t.join();
    (void)panicking::take_hook();
    EXPECT_EQ(caught.load(), THREADS * PANICS);
    // 6 threads times 300 panics make 1800 for both counters; a panic that slipped between two
    // hooks would leave `calls` short.
    EXPECT_EQ(calls.load(), THREADS * PANICS);
    EXPECT_EQ(kelp::std::panicking::panic_count::GLOBAL_PANIC_COUNT.load(kelp::core::sync::atomic::Ordering::SeqCst), 0u);
}

}  // namespace
