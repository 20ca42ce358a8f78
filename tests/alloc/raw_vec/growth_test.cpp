/*
 * Checks how a vector's buffer grows, shrinks and reports failure, then drives the raw system
 * allocation functions and the allocation-error hook directly. A request that cannot be met comes
 * back as an error value from the try_ methods and as a panic from the others. The hook is global
 * state, and taking it restores the default, so the hook test leaves things as it found them.
 * Running out of memory ends the process, so that case is observed in a child program.
 */
#include "support/support.h"

using namespace kelp::prelude;

namespace {

struct Elem24 {
    u64 a, b, c;
};
static_assert(sizeof(Elem24) == 24);

TEST(RawVec, AmortisedGrowthPolicy) {
    Vec<u8> bytes;
    bytes.reserve(1);
    EXPECT_EQ(bytes.capacity(), 8u);  // minimum for 1-byte elements
    for (int i = 0; i < 8; ++i) bytes.push(0);
    // Length and capacity are both 8 here, so one more byte needs 9, and doubling to 16 covers it.
    bytes.reserve(1);
    EXPECT_EQ(bytes.capacity(), 16u);  // doubled

    Vec<Elem24> a;
    a.reserve(10);
    EXPECT_EQ(a.capacity(), 10u);  // required beats the minimum of 4
    Vec<Elem24> b;
    b.reserve(1);
    EXPECT_EQ(b.capacity(), 4u);

    struct Big {
        u8 x[1025];
    };
    Vec<Big> c;
    // The minimum depends on the element size: 8 for single bytes, 4 for 24-byte elements, and
    // just 1 for these 1025-byte ones.
    c.reserve(1);
    EXPECT_EQ(c.capacity(), 1u);

    Vec<u8> exact;
    // An exact request skips the minimum of 8 that reserve applies to bytes.
    exact.reserve_exact(3);
    EXPECT_EQ(exact.capacity(), 3u);
}

TEST(RawVec, TryReserveReportsAndChangesNothing) {
    Vec<u64> v{1, 2, 3};
    usize cap = v.capacity();
    // The current length of 3 plus the largest usize cannot be represented, so this is an overflow
    // and not a refusal by the allocator.
    auto overflow = v.try_reserve(static_cast<usize>(-1));
    ASSERT_TRUE(overflow.is_err());
    EXPECT_EQ(::std::move(overflow).unwrap_err().kind(), kelp::TryReserveError::Kind::CapacityOverflow);
    auto too_big = v.try_reserve_exact(static_cast<usize>(1) << 60);  // 2^63 bytes: malloc refuses
    ASSERT_TRUE(too_big.is_err());
    auto e = ::std::move(too_big).unwrap_err();
    EXPECT_EQ(e.kind(), kelp::TryReserveError::Kind::AllocError);
    // The layout covers the three elements already held as well as the new ones: (2^60 + 3) * 8
    // bytes.
    EXPECT_EQ(e.layout().size(), (static_cast<usize>(1) << 60) * 8 + 24);
    EXPECT_EQ(v.capacity(), cap);
    EXPECT_EQ(v, (Vec<u64>{1, 2, 3}));
    EXPECT_EQ(KELP_FORMAT("{}", kelp::TryReserveError::capacity_overflow()),
              str("memory allocation failed because the computed capacity exceeded the collection's maximum"));
    EXPECT_EQ(KELP_FORMAT("{}", e), str("memory allocation failed because the memory allocator returned a error"));
    EXPECT_EQ(KELP_FORMAT("{:?}", kelp::TryReserveError::capacity_overflow()), str("TryReserveError { kind: CapacityOverflow }"));
    EXPECT_EQ(KELP_FORMAT("{:?}", kelp::TryReserveError::alloc_error({24, 8})),
              str("TryReserveError { kind: AllocError { layout: Layout { size: 24, align: 8 } } }"));
}

TEST(RawVec, ShrinkToFit) {
    Vec<u32> v = Vec<u32>::with_capacity(100);
    v.push(1);
    v.push(2);
    v.shrink_to_fit();
    EXPECT_EQ(v.capacity(), 2u);
    v.clear();
    v.shrink_to_fit();
    EXPECT_EQ(v.capacity(), 0u);
    Box<u32[]> boxed = Vec<u32>{4, 5, 6}.into_boxed_slice();
    EXPECT_EQ(boxed.len(), 3u);
    EXPECT_EQ(boxed[2], 6u);
}

TEST(RawVec, OverflowAndShrinkPanics) {
    // 2^62 elements of 8 bytes would be 2^65 bytes, more than a 64-bit usize can hold.
    EXPECT_PANIC(Vec<u64>::with_capacity(static_cast<usize>(1) << 62), "capacity overflow");
    EXPECT_PANIC(
        {
            Vec<u8> v;
            v.push(1);
            v.reserve(static_cast<usize>(-1));
        },
        "capacity overflow");
    EXPECT_PANIC(
        {
            auto r = kelp::RawVec<u8>::with_capacity(4);
            r.shrink_to_fit(8, 0);
        },
        "Tried to shrink to a larger capacity");
}

TEST(SystemAllocator, OverAlignedBlocksKeepAlignmentAcrossRealloc) {
    u8* p = __kdl_alloc(64, 32);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    for (int i = 0; i < 64; ++i) p[i] = static_cast<u8>(i);
    // The old size and alignment go in with the new size. The block may move, but its first 64
    // bytes and the 32-byte alignment must survive.
    u8* q = __kdl_realloc(p, 64, 32, 4096);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 32, 0u);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(q[i], i);
    // The size named here is the one from the realloc, 4096, not the original 64.
    __kdl_dealloc(q, 4096, 32);

    u8* small = __kdl_alloc(3, 8);  // alignment above the size: the aligned path
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 8, 0u);
    __kdl_dealloc(small, 3, 8);

    u8* z = __kdl_alloc_zeroed(256, 64);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(z) % 64, 0u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(z[i], 0);
    __kdl_dealloc(z, 256, 64);
    EXPECT_EQ(KELP_FORMAT("{:?} {:?}", kelp::std::alloc::System{}, kelp::alloc::alloc::Global{}), str("System Global"));
}

void test_hook(kelp::core::alloc::Layout) {}

TEST(AllocErrorHook, TakeReturnsInstalledHookThenDefault) {
    using namespace kelp::std::alloc;
    // With nothing installed, take returns the default, and it does so again after an installed
    // hook has been taken out.
    EXPECT_EQ(take_alloc_error_hook(), &default_alloc_error_hook);
    set_alloc_error_hook(test_hook);
    EXPECT_EQ(take_alloc_error_hook(), &test_hook);
    EXPECT_EQ(take_alloc_error_hook(), &default_alloc_error_hook);
}

TEST(AllocErrorHook, OutOfMemoryCallsHookOnceThenAborts) {
    auto r = kelp_test::run_program("oom", {"hook"});
    EXPECT_EQ(r.term_signal, SIGABRT);
    // The whole of stderr is compared, so a second hook call or an added default message would
    // fail. The size is 2^62 bytes.
    EXPECT_EQ(r.err, "hook called: size=4611686018427387904 align=1\n");
    auto d = kelp_test::run_program("oom", {"default"});
    EXPECT_EQ(d.term_signal, SIGABRT);
    EXPECT_EQ(d.err, "memory allocation of 4611686018427387904 bytes failed\n");
}

}  // namespace
