/*
 * Checks what a panic carries and how it is reported. Closures panic inside catch_unwind, and the
 * tests look at the caught payload's type and text, or install a hook that records what it sees
 * while the panic is under way. The hook is shared state, so the tests that set one take it away
 * again before they end.
 */
#include "support/support.h"

namespace {

using namespace kelp::prelude;
using kelp::std::panic::catch_unwind;
namespace panicking = kelp::std::panicking;

// Counts how often it is formatted.
struct Counted {
    // Points at the test's own counter, so copies of a Counted add to the same count, and the
    // counter must live until the formatting is done.
    int* count;
};

}  // namespace

// A specialization must stand in a namespace that encloses the template, so it cannot go inside
// the unnamed one.
template <>
struct kelp::core::fmt::Display<Counted> {
    static Result fmt(const Counted& c, Formatter& f) {
        ++*c.count;
        return f.write_str("counted");
    }
};

namespace {

// Takes the payload out of the result. If the closure returned normally, unwrap_err itself panics,
// so a missing panic does not go unnoticed.
Box<Any> caught(kelp::Result<Unit, Box<Any>> r) { return std::move(r).unwrap_err(); }

TEST(PanicPayload, LiteralMessagesAreStrAndFormattedOnesAreString) {
    kelp_test::QuietPanics quiet;
    Box<Any> literal = caught(catch_unwind([] { KELP_PANIC("plain text"); }));
    ASSERT_TRUE(literal.is<kelp::str>());
    EXPECT_EQ(*literal.downcast_ref<kelp::str>(), str("plain text"));
    Box<Any> empty = caught(catch_unwind([] { KELP_PANIC(""); }));
    ASSERT_TRUE(empty.is<kelp::str>());
    EXPECT_EQ(empty.downcast_ref<kelp::str>()->len(), 0u);
    Box<Any> formatted = caught(catch_unwind([] { KELP_PANIC("x = {}, y = {}", 5, "six"); }));
    ASSERT_TRUE(formatted.is<String>());
    EXPECT_EQ(formatted.downcast_ref<String>()->as_str(), str("x = 5, y = six"));
    Box<Any> expect = caught(catch_unwind([] { Option<int>().expect("needed"); }));
    EXPECT_TRUE(expect.is<String>()) << "expect formats the caller's text, so it need not outlive the panic";
    Box<Any> unwrap = caught(catch_unwind([] { Option<int>().unwrap(); }));
    EXPECT_TRUE(unwrap.is<kelp::str>());
}

TEST(PanicPayload, MessageIsFormattedOnceAndOnlyOnDemand) {
    int count = 0;
    panicking::set_hook([](const kelp::PanicInfo&) {});
    (void)catch_unwind([&] { KELP_PANIC("{}", Counted{&count}); });
    EXPECT_EQ(count, 1) << "formatted once, when unwinding takes the payload";
    count = 0;
    panicking::set_hook([](const kelp::PanicInfo& info) {
        (void)info.payload().downcast_ref<String>().unwrap();
        (void)info.payload().downcast_ref<String>().unwrap();
    });
    Box<Any> p = caught(catch_unwind([&] { KELP_PANIC("{}", Counted{&count}); }));
    (void)panicking::take_hook();
    EXPECT_EQ(count, 1) << "the hook's look and the catcher's share one formatting";
    EXPECT_EQ(p.downcast_ref<String>()->as_str(), str("counted"));
}

TEST(PanicInfo, DisplayAndDebugForms) {
    // Built by hand so that the expected texts do not shift when this source is edited.
    auto loc = kelp::Location::internal_constructor("src/lib.kelp", 7, 13);
    EXPECT_EQ(KELP_FORMAT("{}", loc).as_str(), str("src/lib.kelp:7:13"));
    EXPECT_EQ(KELP_FORMAT("{:?}", loc).as_str(), str("Location { file: \"src/lib.kelp\", line: 7, col: 13 }"));
    EXPECT_EQ(KELP_FORMAT("{:#?}", loc).as_str(),
              str("Location {\n    file: \"src/lib.kelp\",\n    line: 7,\n    col: 13,\n}"));

    // Static so that the hook can reach them without a capture. Assigning to them copies the text,
    // which is needed because the formatted String is gone at the end of its statement.
    static std::string display, debug, pretty;
    panicking::set_hook([](const kelp::PanicInfo& info) {
        display = KELP_FORMAT("{}", info).as_str().view();
        debug = KELP_FORMAT("{:?}", info).as_str().view();
        pretty = KELP_FORMAT("{:#?}", info).as_str().view();
    });
    // The rows differ in where the text comes from: a formatted message, a text payload without a
    // message, and a number, for which Display gives the location alone. A null debug skips that
    // comparison.
    struct Case {
        void (*raise)(kelp::Location);
        const char* display;
        const char* debug;
    } cases[] = {
        {[](kelp::Location l) { kelp::core::panicking::panic_fmt(KELP_FORMAT_ARGS("n = {}", 4), l); },
         "panicked at 'n = 4', src/lib.kelp:7:13",
         "PanicInfo { payload: Any { .. }, message: Some(n = 4), location: Location { file: \"src/lib.kelp\", line: 7, "
         "col: 13 } }"},
        {[](kelp::Location l) { panicking::begin_panic("text payload", l); }, "panicked at 'text payload', src/lib.kelp:7:13",
         "PanicInfo { payload: Any { .. }, message: None, location: Location { file: \"src/lib.kelp\", line: 7, col: 13 } }"},
        {[](kelp::Location l) { panicking::begin_panic(99, l); }, "panicked at src/lib.kelp:7:13", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        (void)catch_unwind([&] { c.raise(loc); });
        EXPECT_EQ(display, c.display);
        if (c.debug) {
            EXPECT_EQ(debug, c.debug);
        }
    }
    EXPECT_EQ(pretty,
              "PanicInfo {\n    payload: Any {\n        ..\n    },\n    message: None,\n    location: Location {\n"
              "        file: \"src/lib.kelp\",\n        line: 7,\n        col: 13,\n    },\n}")
        << "the last case, a value payload without message";
    (void)panicking::take_hook();
}

}  // namespace
