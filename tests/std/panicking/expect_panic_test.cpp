#include <gtest/gtest-spi.h>

#include "support/support.h"

namespace {

using namespace kelp::prelude;
namespace panicking = kelp::std::panicking;

TEST(ExpectPanic, ComparesStrAndStringPayloadsExactly) {
    EXPECT_PANIC(kelp::core::panicking::panic("exact"), "exact");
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
    EXPECT_EQ(calls, 0);
    (void)kelp::std::panic::catch_unwind([] { kelp::core::panicking::panic("counted"); });
    EXPECT_EQ(calls, 1);
    (void)panicking::take_hook();
}

TEST(PanicHook, SeesPayloadLocationAndNoMessageForPlainValues) {
    static std::string seen;
    panicking::set_hook([](const kelp::PanicInfo& info) {
        const kelp::Location& loc = info.location().unwrap();
        seen = std::string(info.payload().downcast_ref<kelp::str>().unwrap().view()) + "@" +
               std::to_string(loc.line()) + ":" + std::to_string(loc.column()) +
               (info.message().is_some() ? " with message" : "");
    });
    auto loc = kelp::Location::internal_constructor("x.kelp", 12, 34);
    (void)kelp::std::panic::catch_unwind([&] { panicking::begin_panic("plain", loc); });
    (void)panicking::take_hook();
    EXPECT_EQ(seen, "plain@12:34");
}

}  // namespace
