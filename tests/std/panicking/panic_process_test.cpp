/*
 * Covers panic behaviour that ends the process or writes to its standard streams, which cannot be
 * checked from inside the test binary. Each test starts the `panic` program with a scenario name
 * as its first argument, then examines the signal or exit code and the captured output. `report`
 * and `HINT` rebuild the expected text, so a change to the wording of either belongs there.
 */
#include <csignal>

#include "support/support.h"

namespace {

using kelp_test::run_program;

const std::string HINT = "note: run with `KELP_BACKTRACE=1` environment variable to display a backtrace\n";

// The report line of a panic, up to its location.
std::string report(const std::string& msg) { return "thread '<unnamed>' panicked at '" + msg + "', "; }

TEST(PanicProcess, UncaughtPanicReportsThenAborts) {
    auto r = run_program("panic", {"uncaught"});
    EXPECT_EQ(r.term_signal, SIGABRT);
    EXPECT_THAT(r.err, testing::StartsWith(report("nobody catches this")));
    // The position is matched by pattern, because line and column move whenever the helper program
    // is edited.
    EXPECT_THAT(r.err, testing::ContainsRegex("tests/programs/panic.cpp:[0-9]+:[0-9]+\n"));
    EXPECT_THAT(r.err, testing::EndsWith(HINT + "fatal runtime error: failed to initiate panic, error 5\n"));
}

TEST(PanicProcess, HintIsPrintedOnceUnlessBacktracesAreOn) {
    // Both panics of a run are reported, yet the hint appears once at most: `twice` alone or with
    // "0" gives 2 reports and 1 hint, with "1" or "full" 2 reports and none.
    struct Case {
        std::vector<std::string> args;
        int hints;
    } cases[] = {{{"twice"}, 1}, {{"twice", "0"}, 1}, {{"twice", "1"}, 0}, {{"twice", "full"}, 0}, {{"twice", ""}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? "KELP_BACKTRACE=" + c.args[1] : "KELP_BACKTRACE unset");
        auto r = run_program("panic", c.args);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "done\n");
        size_t reports = 0, hints = 0;
        // The step of one past each match start makes `find` move on; without it the same match
        // would be found forever.
        for (size_t at = 0; (at = r.err.find(report("caught"), at)) != std::string::npos; ++at) ++reports;
        for (size_t at = 0; (at = r.err.find(HINT, at)) != std::string::npos; ++at) ++hints;
        EXPECT_EQ(reports, 2u) << r.err;
        EXPECT_EQ(hints, static_cast<size_t>(c.hints)) << r.err;
    }
}

TEST(PanicProcess, NonTextPayloadsReportAsBoxAny) {
    auto r = run_program("panic", {"box_any"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_THAT(r.err, testing::StartsWith(report("Box<Any>")));
    EXPECT_THAT(r.err, testing::HasSubstr(report("index out of bounds: the len is 3 but the index is 7")));
}

TEST(PanicProcess, PanicInADestructorDuringUnwindingAborts) {
    auto r = run_program("panic", {"in_destructor"});
    EXPECT_NE(r.term_signal, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, testing::StartsWith(report("first panic")));
    EXPECT_THAT(r.err, testing::HasSubstr(report("second panic, in a destructor")));
    EXPECT_THAT(r.err, testing::EndsWith("thread panicked while panicking. aborting.\n"));
}

TEST(PanicProcess, HookThatPanicsAbortsOnTheThirdNestedPanic) {
    auto r = run_program("panic", {"hook_panics"});
    EXPECT_NE(r.term_signal, 0);
    // Compares the whole stream: the failing hook stands in for the default one, so no report line
    // precedes the abort text.
    EXPECT_EQ(r.err, "thread panicked while processing panic. aborting.\n");
}

TEST(PanicProcess, SetHookFromAPanickingThreadPanics) {
    auto r = run_program("panic", {"set_hook_while_panicking"});
    EXPECT_NE(r.term_signal, 0);
    EXPECT_THAT(r.err, testing::HasSubstr("panicked at 'cannot modify the panic hook from a panicking thread', "));
    // The refusal is itself a panic on a thread that is already unwinding, hence the same ending
    // as a panic in a destructor.
    EXPECT_THAT(r.err, testing::EndsWith("thread panicked while panicking. aborting.\n"));
}

TEST(PanicProcess, ForeignExceptionAtACatchBoundaryIsFatal) {
    auto r = run_program("panic", {"foreign"});
    EXPECT_EQ(r.term_signal, SIGABRT);
    EXPECT_EQ(r.err, "fatal runtime error: Kelp cannot catch foreign exceptions\n");
}

TEST(PanicProcess, CppCatchThatSwallowsAPanicIsFatal) {
    auto r = run_program("panic", {"swallow"});
    EXPECT_EQ(r.term_signal, SIGABRT);
    // The report comes first because it is printed when the panic starts; the handler swallows it
    // only later, during unwinding.
    EXPECT_THAT(r.err, testing::StartsWith(report("swallowed")));
    EXPECT_THAT(r.err, testing::EndsWith("fatal runtime error: Kelp panics must be rethrown\n"));
}

TEST(PanicProcess, CppCatchThatRethrowsLetsThePanicThrough) {
    auto r = run_program("panic", {"rethrow"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "caught after rethrow\n");
}

TEST(PanicProcess, ResumeUnwindPrintsNothing) {
    auto r = run_program("panic", {"resume"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "caught\n");
    // Resuming skips the hook, so not even a report line may appear.
    EXPECT_EQ(r.err, "");
}

TEST(PanicProcess, TakeHookOnAFreshProcessReturnsTheDefaultHook) {
    auto r = run_program("panic", {"take_hook"});
    EXPECT_EQ(r.exit_code, 0);
    // The hook is called directly with a fixed location, so the text can be compared exactly; as
    // the first report of its process it also carries the hint.
    EXPECT_EQ(r.err, "thread '<unnamed>' panicked at 'called by hand', src/main.kelp:3:9\n" + HINT);
}

}  // namespace
