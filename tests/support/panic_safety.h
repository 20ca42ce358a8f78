// The panic-safety kit: `DropBomb`, an element whose k-th drop (or copy) panics and which counts
// live and doubly destroyed values; `CountingAllocator`, which sees every block that goes through
// the global allocation entry points and checks that it is freed with the layout it was made
// with; and `every_drop_panic`, which runs a scenario once for each drop that can panic in it.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "support/support.h"

namespace kelp_test {

// A value whose drops are counted. Drop number k (1-based, over all bombs since `arm`) panics
// with "drop bomb", after the value is marked dead; later drops do not panic, so the owner's
// unwinding clean-up never meets a second panic. Copy number c panics likewise with "copy bomb",
// before anything is constructed. Moves never panic and leave a shell whose drop is silent and
// not counted, as moved-from values must be.
class DropBomb {
public:
    // Resets every counter; drop `drop_k` and copy `copy_k` will panic (0: none).
    static void arm(kelp::u64 drop_k, kelp::u64 copy_k = 0);
    // Values constructed or copied and not yet dropped (shells left by moves are not values).
    static kelp::i64 live();
    // Drops of values so far, the panicking one included.
    static kelp::u64 drops();
    // Destructions of an already destroyed bomb.
    static kelp::u64 double_drops();
    // Whether the armed drop or copy has panicked since `arm`.
    static bool exploded();

    explicit DropBomb(int value = 0);
    DropBomb(const DropBomb& o);
    DropBomb(DropBomb&& o) noexcept;
    // Assignment drops the old value (which may panic) after taking the new one.
    DropBomb& operator=(const DropBomb& o);
    DropBomb& operator=(DropBomb&& o) noexcept(false);
    ~DropBomb() noexcept(false);

    // The value; panics with "use of a dropped or moved-from bomb" on a shell or a dead bomb.
    int value() const;
    bool is_shell() const { return state_ == SHELL; }
    friend bool operator==(const DropBomb& a, const DropBomb& b) { return a.value() == b.value(); }
    friend auto operator<=>(const DropBomb& a, const DropBomb& b) { return a.value() <=> b.value(); }

private:
    static constexpr kelp::u32 LIVE = 0x11FE11FE, SHELL = 0x5E115E11, DEAD = 0xDEADDEAD;
    // Counts a drop of a live value and panics when it is the armed one.
    static void drop_value();
    kelp::u32 state_;
    int value_;
};

// While one exists, every block allocated through the global entry points (by any thread) is
// recorded with its size and alignment; each free of a recorded block must name the same layout.
// At most one at a time.
class CountingAllocator {
public:
    CountingAllocator();
    ~CountingAllocator();
    CountingAllocator(const CountingAllocator&) = delete;
    CountingAllocator& operator=(const CountingAllocator&) = delete;

    // Blocks allocated so far (a reallocation counts as one).
    kelp::usize allocations() const;
    // Blocks allocated while counting and not yet freed.
    kelp::usize live_blocks() const;
    kelp::usize live_bytes() const;
    // Frees (or reallocations) that named a size or alignment other than the block's, as text.
    ::std::vector<::std::string> mismatches() const;
    // From the n-th allocation from now on (1-based), allocations return null (0: never).
    void fail_from(kelp::usize n);
    // Success when no block is live and no free named the wrong layout.
    ::testing::AssertionResult balanced() const;
};

namespace detail {
::testing::AssertionResult check_run(kelp::u64 k, bool panicked, ::std::string_view payload, ::std::string_view expected,
                                     const CountingAllocator& a);
::std::string payload_text(const ::kelp::Box<::kelp::Any>& payload);

template <class F>
::testing::AssertionResult every_panic(F& scenario, bool copies, kelp::u64 max_runs) {
    QuietPanics quiet;
    for (kelp::u64 k = 1; k <= max_runs; ++k) {
        CountingAllocator counting;
        if (copies)
            DropBomb::arm(0, k);
        else
            DropBomb::arm(k);
        auto outcome = ::kelp::std::panic::catch_unwind([&] { scenario(); });
        bool panicked = outcome.is_err();
        ::std::string payload = panicked ? payload_text(outcome.error()) : ::std::string();
        { auto drop_outcome = ::std::move(outcome); }
        auto r = check_run(k, panicked, payload, copies ? "copy bomb" : "drop bomb", counting);
        if (!r) return r;
        if (!DropBomb::exploded()) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the scenario still panicked after " << max_runs << " runs";
}
}  // namespace detail

// Runs `scenario` for k = 1, 2, ...: in run k the k-th drop of a DropBomb panics (and the panic
// leaves the scenario). Stops after the first run in which no drop panicked. After every run
// there must be no live bomb, no double drop and no block left or freed with the wrong layout; a
// run that panics for another reason fails. The scenario must own all the bombs it makes.
template <class F>
::testing::AssertionResult every_drop_panic(F&& scenario, kelp::u64 max_runs = 10000) {
    return detail::every_panic(scenario, false, max_runs);
}
// The same with the k-th copy of a DropBomb panicking ("copy bomb") instead.
template <class F>
::testing::AssertionResult every_copy_panic(F&& scenario, kelp::u64 max_runs = 10000) {
    return detail::every_panic(scenario, true, max_runs);
}

}  // namespace kelp_test
