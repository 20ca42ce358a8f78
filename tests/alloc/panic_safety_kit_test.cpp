/*
 * Tests the helpers that allocation and panic tests build on: a value type that counts its live
 * values and drops and can panic at a chosen drop or copy, an allocator wrapper that records
 * blocks and layouts, and a driver that reruns a body with panicking drops. The bomb's counters
 * are static, so they are set with arm before a count is read.
 */
#include "support/panic_safety.h"

using namespace kelp::prelude;
using kelp_test::CountingAllocator;
using kelp_test::DropBomb;

namespace {

TEST(PanicSafetyKit, BombCountsValuesNotShells) {
    DropBomb::arm(0);
    {
        DropBomb a(1);
        DropBomb b(::std::move(a));
        DropBomb c(b);
        EXPECT_TRUE(a.is_shell());
        // Three objects, two values: a was emptied by the move, so only b and c count here and as
        // drops later.
        EXPECT_EQ(DropBomb::live(), 2);
        EXPECT_PANIC((void)a.value(), "use of a dropped or moved-from bomb");
    }
    EXPECT_EQ(DropBomb::live(), 0);
    EXPECT_EQ(DropBomb::drops(), 2u);
    EXPECT_EQ(DropBomb::double_drops(), 0u);
}

TEST(PanicSafetyKit, ArmedDropAndCopyPanicOnce) {
    DropBomb::arm(2, 3);
    EXPECT_PANIC(
        {
            DropBomb a(1);
            DropBomb b(2);
            DropBomb c(3);
        },
        "drop bomb");
    EXPECT_TRUE(DropBomb::exploded());
    EXPECT_EQ(DropBomb::live(), 0);
    DropBomb proto(7);
    DropBomb one(proto), two(proto);
    // Copies one and two are the first two after arm(2, 3), so the third panics and three never
    // comes to life.
    EXPECT_PANIC(DropBomb three(proto), "copy bomb");
    EXPECT_EQ(DropBomb::live(), 3);
}

TEST(PanicSafetyKit, AllocatorSeesBlocksAndWrongLayouts) {
    CountingAllocator counting;
    u8* p = __kelp_alloc(24, 8);
    Box<u64> b = Box<u64>::new_(5);
    EXPECT_EQ(counting.allocations(), 2u);
    EXPECT_EQ(counting.live_blocks(), 2u);
    EXPECT_FALSE(counting.balanced());
    // The wrong size is recorded, yet the block still leaves the live count, which reaches 0 once
    // the box is gone.
    __kelp_dealloc(p, 16, 8);
    ASSERT_EQ(counting.mismatches().size(), 1u);
    EXPECT_EQ(counting.mismatches()[0], "free of a block of 24 bytes aligned to 8 named 16 bytes aligned to 8");
    { Box<u64> gone = ::std::move(b); }
    EXPECT_EQ(counting.live_blocks(), 0u);
    counting.fail_from(1);
    EXPECT_EQ(__kelp_alloc(8, 8), nullptr);
}

TEST(PanicSafetyKit, EveryDropPanicRunsOncePerDrop) {
    int runs = 0;
    EXPECT_TRUE(kelp_test::every_drop_panic([&] {
        ++runs;
        DropBomb a(1), b(2), c(3);
    }));
    // Three drops to panic at, plus one more run: 3 + 1 = 4.
    EXPECT_EQ(runs, 4);
    // A bomb that is never dropped is reported (kept off the heap for the leak checker).
    alignas(DropBomb) static unsigned char slot[sizeof(DropBomb)];
    EXPECT_FALSE(kelp_test::every_drop_panic([&] { ::new (slot) DropBomb(1); }));
}

}  // namespace
