/*
 * Checks time arithmetic on raw `Timespec` readings and on the `Instant` and `SystemTime` values
 * that wrap them. Carries, borrows and overflow are tested with fixed numbers, where every result
 * is exact. Tests that read a real clock rely on the order of the readings or on offsets added to
 * one of them, so none has to sleep. Where the checked forms give `None`, the operators are
 * expected to panic.
 */
#include <time.h>

#include "alloc/src/fmt/fmt.h"
#include "std/src/io/error.h"
#include "std/src/time/time.h"
#include "support/support.h"

using namespace kelp::prelude;
using kelp::Duration;
using kelp::std::sys::unix::time::Timespec;
using kelp::std::time::Instant;
using kelp::std::time::SystemTime;
using kelp::std::time::UNIX_EPOCH;

namespace {

constexpr i64 I64_MAX = INT64_MAX;
constexpr i64 I64_MIN = INT64_MIN;

// A borrow takes one second: {5, 100} - {3, 200} leaves 5 - 3 - 1 = 1 s and 1'000'000'100 - 200 =
// 999'999'900 ns. The widest case spans 2^64 - 1 seconds, which fits in u64 but not in i64.
TEST(Timespec, SubtractionBorrowsAndReportsTheReverseDistance) {
    struct Case {
        Timespec a, b;
        bool ok;
        // The distance between the two, whichever is larger: the Ok value when a >= b, else the
        // error, which holds b - a.
        Duration d;
    } const cases[] = {
        {{5, 100}, {3, 50}, true, Duration::new_(2, 50)},
        {{5, 100}, {3, 200}, true, Duration::new_(1, 999'999'900)},
        {{3, 200}, {5, 100}, false, Duration::new_(1, 999'999'900)},
        {{7, 0}, {7, 0}, true, Duration::ZERO},
        {{I64_MAX, 999'999'999}, {I64_MIN, 0}, true, Duration::new_(~u64{0}, 999'999'999)},
        {{-1, 500}, {0, 0}, false, Duration::new_(0, 999'999'500)},
    };
    for (const Case& c : cases) {
        auto r = c.a.sub_timespec(c.b);
        // Must stop the test on a mismatch, because the next line reads the side of the result
        // that `c.ok` names.
        ASSERT_EQ(r.is_ok(), c.ok) << c.a.tv_sec << " - " << c.b.tv_sec;
        EXPECT_EQ(c.ok ? r.value() : r.error(), c.d) << c.a.tv_sec << " - " << c.b.tv_sec;
    }
}

TEST(Timespec, CheckedAddAndSubtractCarryAndOverflow) {
    const Timespec t{10, 900'000'000};
    // 900'000'000 + 200'000'000 ns passes one second, so the seconds become 10 + 1 + 1 = 12 and
    // 100'000'000 ns remain.
    EXPECT_EQ(t.checked_add_duration(Duration::new_(1, 200'000'000)), Some(Timespec{12, 100'000'000}));
    EXPECT_EQ(t.checked_sub_duration(Duration::new_(1, 950'000'000)), Some(Timespec{8, 950'000'000}));
    // Only the seconds go negative; the nanoseconds still count forward, so this value lies 9.1 s
    // before zero.
    EXPECT_EQ(t.checked_sub_duration(Duration::new_(20, 0)), Some(Timespec{-10, 900'000'000}));
    // 2^63 seconds, one more than i64 holds. Subtracting it from zero is expected to give `None`
    // as well, although -2^63 itself would fit.
    const Duration too_long = Duration::new_(static_cast<u64>(I64_MAX) + 1, 0);
    EXPECT_EQ(Timespec::zero().checked_add_duration(too_long), None);
    EXPECT_EQ(Timespec::zero().checked_sub_duration(too_long), None);
    EXPECT_EQ((Timespec{I64_MAX, 0}).checked_add_duration(Duration::new_(1, 0)), None);
    // Only the nanosecond carry overflows.
    EXPECT_EQ((Timespec{I64_MAX, 600'000'000}).checked_add_duration(Duration::new_(0, 500'000'000)), None);
    // The seconds operand is 0, but 100 - 200 ns needs a borrow, which would go below the smallest
    // second.
    EXPECT_EQ((Timespec{I64_MIN, 100}).checked_sub_duration(Duration::new_(0, 200)), None);
    // One second higher, the same borrow lands exactly on the minimum and must succeed.
    EXPECT_EQ((Timespec{I64_MIN + 1, 100}).checked_sub_duration(Duration::new_(0, 200)),
              Some(Timespec{I64_MIN, 999'999'900}));
}

TEST(Instant, ReadsTheMonotonicClockUnchanged) {
    Instant a = Instant::now();
    struct timespec ts;
    // Read directly between the two library readings, so a <= ts <= b holds only if `Instant` uses
    // this clock and adds no offset or rounding.
    ASSERT_EQ(::clock_gettime(CLOCK_MONOTONIC, &ts), 0);
    Instant b = Instant::now();
    EXPECT_LE(a, b);
    EXPECT_LE(a.as_inner().t, (Timespec{ts.tv_sec, ts.tv_nsec}));
    EXPECT_LE((Timespec{ts.tv_sec, ts.tv_nsec}), b.as_inner().t);
    EXPECT_TRUE(kelp::std::sys::unix::time::Instant::actually_monotonic());
    EXPECT_EQ(b - a, b.duration_since(a));
    EXPECT_LT(a.elapsed(), Duration::from_secs(60));
}

TEST(Instant, LaterEarlierInstantsSaturateOrGiveNothing) {
    Instant a = Instant::now();
    // Built by addition rather than by waiting, so the differences below can be compared for
    // equality.
    Instant later = a + Duration::from_secs(1);
    EXPECT_EQ(a.saturating_duration_since(later), Duration::ZERO);
    EXPECT_EQ(a.checked_duration_since(later), None);
    EXPECT_EQ(later.checked_duration_since(a), Some(Duration::from_secs(1)));
    Instant back = later;
    back -= Duration::from_secs(1);
    EXPECT_EQ(back, a);
    back += Duration::from_nanos(5);
    EXPECT_EQ(back - a, Duration::from_nanos(5));
    EXPECT_EQ(a.checked_add(Duration::MAX), None);
    EXPECT_EQ(a.checked_sub(Duration::MAX), None);
}

TEST(Instant, DebugShowsTheRawReading) {
    auto i = Instant::from_inner(kelp::std::sys::unix::time::Instant{Timespec{12, 345}});
    EXPECT_EQ(KELP_FORMAT("{:?}", i), str("Instant { tv_sec: 12, tv_nsec: 345 }"));
    // One second and 5 ns before the epoch is stored as -2 s plus 1'000'000'000 - 5 = 999'999'995
    // ns.
    EXPECT_EQ(KELP_FORMAT("{:?}", UNIX_EPOCH - Duration::new_(1, 5)), str("SystemTime { tv_sec: -2, tv_nsec: 999999995 }"));
    EXPECT_EQ(KELP_FORMAT("{:#?}", i), str("Instant {\n    tv_sec: 12,\n    tv_nsec: 345,\n}"));
}

TEST(Instant, AFailedClockReadPanicsWithTheOsError) {
    // Positive clock ids from 16 up name no clock on any Linux kernel (negative ones name the CPU
    // clocks of processes and threads, which may exist).
    EXPECT_PANIC((void)Timespec::now(INT32_MAX),
                 "called `Result::unwrap()` on an `Err` value: Os { code: 22, kind: InvalidInput, "
                 "message: \"Invalid argument\" }");
}

TEST(Instant, MisusePanics) {
    Instant a = Instant::now();
    // A single nanosecond is enough to panic here, where the saturating form gives zero and the
    // checked form `None`.
    EXPECT_PANIC((void)a.duration_since(a + Duration::from_nanos(1)), "supplied instant is later than self");
    EXPECT_PANIC((void)(a + Duration::MAX), "overflow when adding duration to instant");
    EXPECT_PANIC((void)(a - Duration::MAX), "overflow when subtracting duration from instant");
    EXPECT_PANIC((void)(SystemTime::now() + Duration::MAX), "overflow when adding duration to instant");
    EXPECT_PANIC((void)(UNIX_EPOCH - Duration::MAX), "overflow when subtracting duration from instant");
}

TEST(SystemTime, DurationSinceTheEpochAndBeforeIt) {
    struct timespec before;
    // Taken before the library's reading, so `since` must be at least this large while the wall
    // clock is not set back.
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &before), 0);
    SystemTime now = SystemTime::now();
    Duration since = now.duration_since(UNIX_EPOCH).unwrap();
    EXPECT_GE(since, Duration::new_(static_cast<u64>(before.tv_sec), static_cast<u32>(before.tv_nsec)));

    SystemTime early = UNIX_EPOCH - Duration::new_(3, 250);
    auto r = early.duration_since(UNIX_EPOCH);
    ASSERT_TRUE(r.is_err());
    // The error carries the distance as a positive duration, the same one the reversed call
    // returns below.
    EXPECT_EQ(r.error().duration(), Duration::new_(3, 250));
    EXPECT_EQ(r.error().description(), str("other time was not earlier than self"));
    EXPECT_EQ(KELP_FORMAT("{}", r.error()), str("second time provided was later than self"));
    // 250 ns is 0.00000025 s, and the trailing zeros of the nine-digit fraction are dropped.
    EXPECT_EQ(KELP_FORMAT("{:?}", r.error()), str("SystemTimeError(3.00000025s)"));
    EXPECT_EQ(UNIX_EPOCH.duration_since(early).unwrap(), Duration::new_(3, 250));
    EXPECT_TRUE(early.elapsed().is_ok());
    EXPECT_EQ(UNIX_EPOCH.checked_add(Duration::new_(static_cast<u64>(I64_MAX) + 1, 0)), None);
    EXPECT_EQ(UNIX_EPOCH.checked_sub(Duration::new_(1, 0)).unwrap().as_inner().t, (Timespec{-1, 0}));
}

}  // namespace
