// Panics inside the library's operators name the expression in the caller's file, with a path
// relative to the repository.
#include "support/support.h"

using namespace kelp::prelude;

namespace {

::std::string here(int line) { return "tests/std/time/caller_location_test.cpp:" + ::std::to_string(line) + ":"; }

// Each case pairs an operator with `__LINE__` on the same source line, so a case must not be
// split: the number might then no longer match the expression's line.
TEST(CallerLocation, OperatorsReportTheUsersLine) {
    Vec<int> v{1, 2};
    Box<int[]> b = Vec<int>{1}.into_boxed_slice();
    Instant now = Instant::now();
    // Index 7 is past the end of a two-element vector and index 1 past a one-element box; the
    // other cases leave the range of a duration or clock reading, or divide by zero.
    struct Case {
        kelp::BoxFn<void()> op;
        int line;
    } cases[] = {
        {[&] { (void)v[7]; }, __LINE__},
        {[&] { (void)b[1]; }, __LINE__},
        {[] { (void)(Duration::MAX + Duration::from_secs(1)); }, __LINE__},
        {[] { (void)(Duration::ZERO - Duration::from_nanos(1)); }, __LINE__},
        {[] { (void)(Duration::MAX * 2); }, __LINE__},
        {[] { (void)(2 * Duration::MAX); }, __LINE__},
        {[] { (void)(Duration::MAX / 0); }, __LINE__},
        {[] { Duration d = Duration::MAX; d += Duration::from_secs(1); }, __LINE__},
        {[&] { (void)(now + Duration::MAX); }, __LINE__},
        {[&] { (void)(now - (now + Duration::from_secs(1))); }, __LINE__},
        {[] { (void)(SystemTime::now() - Duration::MAX); }, __LINE__},
    };
    for (Case& c : cases) {
        kelp_test::QuietPanics quiet;
        EXPECT_TRUE(kelp::std::panic::catch_unwind([&] { c.op(); }).is_err()) << c.line;
        EXPECT_THAT(kelp_test::QuietPanics::last_location(), ::testing::StartsWith(here(c.line)));
    }
}

}  // namespace
