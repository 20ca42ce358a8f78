/*
 * Holds the process-wide state behind the panic-safety checks: counters for bombs, and a table of
 * heap blocks with the layout each was made with. While a `CountingAllocator` exists, the
 * allocation entry points at the end take the tracker's lock and count, refuse or record each
 * request; otherwise they pass straight through. `check_run` then judges a finished scenario from
 * both sets of state. Arming and constructing the allocator reset that state, so both must come
 * before the scenario makes its first bomb or block.
 */
#include "support/panic_safety.h"

#include <mutex>
#include <unordered_map>

namespace kelp_test {

namespace {
::std::atomic<kelp::u64> DROP_K{0}, COPY_K{0}, DROPS{0}, COPIES{0}, DOUBLE_DROPS{0};
::std::atomic<kelp::i64> LIVE_VALUES{0};
::std::atomic<bool> EXPLODED{false};
}  // namespace

// The counters are raised before they are compared, so they are never 0 at the test and a `drop_k`
// or `copy_k` of 0 matches nothing. A bomb that outlives a call to `arm` would take the live count
// to -1 when dropped.
void DropBomb::arm(kelp::u64 drop_k, kelp::u64 copy_k) {
    DROP_K = drop_k;
    COPY_K = copy_k;
    DROPS = 0;
    COPIES = 0;
    DOUBLE_DROPS = 0;
    LIVE_VALUES = 0;
    EXPLODED = false;
}
kelp::i64 DropBomb::live() { return LIVE_VALUES; }
kelp::u64 DropBomb::drops() { return DROPS; }
kelp::u64 DropBomb::double_drops() { return DOUBLE_DROPS; }
bool DropBomb::exploded() { return EXPLODED; }

DropBomb::DropBomb(int value) : state_(LIVE), value_(value) { ++LIVE_VALUES; }

// Stays a shell and uncounted until the panic point is passed: C++ runs no destructor for an
// object whose constructor throws, so a count raised earlier would never come down.
DropBomb::DropBomb(const DropBomb& o) : state_(SHELL), value_(o.value()) {
    if (++COPIES == COPY_K) {
        EXPLODED = true;
        kelp::core::panicking::panic("copy bomb");
    }
    state_ = LIVE;
    ++LIVE_VALUES;
}

// The LIVE mark passes from one object to the other, so the live count does not change. `value_`
// is read directly because `value()` can panic, which a noexcept constructor must not let out.
DropBomb::DropBomb(DropBomb&& o) noexcept : state_(o.state_ == LIVE ? LIVE : SHELL), value_(o.value_) {
    if (o.state_ == LIVE) o.state_ = SHELL;
}

DropBomb& DropBomb::operator=(const DropBomb& o) {
    // Copying first means a copy panic leaves the target untouched. If dropping the old value
    // panics instead, `fresh` is already a shell and its destructor stays silent during unwinding.
    DropBomb fresh(o);
    return *this = ::std::move(fresh);
}

DropBomb& DropBomb::operator=(DropBomb&& o) noexcept(false) {
    // Without this, a self-move would mark its own value as a shell and then drop it.
    if (this == &o) return *this;
    bool had_value = state_ == LIVE;
    state_ = o.state_ == LIVE ? LIVE : SHELL;
    value_ = o.value_;
    if (o.state_ == LIVE) o.state_ = SHELL;
    // Comes last, so that a panic here finds the target holding the new value and the source
    // already a shell.
    if (had_value) drop_value();
    return *this;
}

DropBomb::~DropBomb() noexcept(false) {
    kelp::u32 was = state_;
    if (was != LIVE && was != SHELL) {
        ++DOUBLE_DROPS;
        return;
    }
    // Set before the drop that may panic, so a second destruction after that panic is still
    // counted as a double drop.
    state_ = DEAD;
    if (was == LIVE) drop_value();
}

void DropBomb::drop_value() {
    // Lowered before the possible panic, since the panicking drop also ends a value.
    --LIVE_VALUES;
    if (++DROPS == DROP_K) {
        EXPLODED = true;
        kelp::core::panicking::panic("drop bomb");
    }
}

int DropBomb::value() const {
    if (state_ != LIVE) kelp::core::panicking::panic("use of a dropped or moved-from bomb");
    return value_;
}

namespace {

struct Block {
    kelp::usize size;
    kelp::usize align;
};

struct Tracker {
    ::std::mutex lock;
    ::std::unordered_map<const void*, Block> blocks;
    ::std::vector<::std::string> mismatches;
    // Counts attempts, including those that were refused.
    kelp::usize allocations = 0;
    // The attempt number from which requests fail, on the same scale as `allocations`; 0 turns
    // failing off.
    kelp::usize fail_from = 0;
};

// Created on first use and never destroyed: frees may arrive while the process exits.
Tracker& tracker() {
    static Tracker* t = new Tracker;
    return *t;
}
::std::atomic<bool> COUNTING{false};

// Whether this allocation is to fail; records it otherwise.
bool record_allocation(Tracker& t) {
    ++t.allocations;
    return t.fail_from != 0 && t.allocations >= t.fail_from;
}

// The caller must hold the tracker's lock.
void check_free(Tracker& t, const void* p, kelp::usize size, kelp::usize align, const char* what) {
    auto it = t.blocks.find(p);
    if (it == t.blocks.end()) return;  // allocated before counting began
    if (it->second.size != size || it->second.align != align)
        t.mismatches.push_back(::std::string(what) + " of a block of " + ::std::to_string(it->second.size) +
                               " bytes aligned to " + ::std::to_string(it->second.align) + " named " +
                               ::std::to_string(size) + " bytes aligned to " + ::std::to_string(align));
    // Erased even after a mismatch, so a free with the wrong layout is reported once and not also
    // as a leak.
    t.blocks.erase(it);
}

}  // namespace

CountingAllocator::CountingAllocator() {
    Tracker& t = tracker();
    ::std::lock_guard g(t.lock);
    t.blocks.clear();
    t.mismatches.clear();
    t.allocations = 0;
    t.fail_from = 0;
    // Switched on last, once the previous run's records are gone.
    COUNTING = true;
}

CountingAllocator::~CountingAllocator() {
    Tracker& t = tracker();
    ::std::lock_guard g(t.lock);
    COUNTING = false;
    t.blocks.clear();
    t.fail_from = 0;
}

kelp::usize CountingAllocator::allocations() const {
    Tracker& t = tracker();
    ::std::lock_guard g(t.lock);
    return t.allocations;
}

kelp::usize CountingAllocator::live_blocks() const {
    Tracker& t = tracker();
    ::std::lock_guard g(t.lock);
    return t.blocks.size();
}

kelp::usize CountingAllocator::live_bytes() const {
    Tracker& t = tracker();
    ::std::lock_guard g(t.lock);
    kelp::usize n = 0;
    for (const auto& [p, b] : t.blocks) n += b.size;
    return n;
}

::std::vector<::std::string> CountingAllocator::mismatches() const {
    Tracker& t = tracker();
    ::std::lock_guard g(t.lock);
    return t.mismatches;
}

void CountingAllocator::fail_from(kelp::usize n) {
    Tracker& t = tracker();
    ::std::lock_guard g(t.lock);
    // Turns the relative n into an absolute attempt number: after 5 attempts, n = 1 gives 6, so
    // the very next one fails.
    t.fail_from = n == 0 ? 0 : t.allocations + n;
}

::testing::AssertionResult CountingAllocator::balanced() const {
    // Each of these calls takes the lock itself, and the mutex is not recursive, so it must not be
    // held here.
    auto bad = mismatches();
    kelp::usize blocks = live_blocks();
    if (bad.empty() && blocks == 0) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    if (blocks != 0) r << blocks << " block(s) of " << live_bytes() << " bytes not freed; ";
    for (const auto& m : bad) r << m << "; ";
    return r;
}

namespace detail {

::std::string payload_text(const ::kelp::Box<::kelp::Any>& payload) {
    // Text payloads come as either of two types. The fallback text equals neither bomb message, so
    // `check_run` reports such a panic as a foreign one.
    if (auto s = payload.downcast_ref<::kelp::str>()) return ::std::string(s->view());
    if (auto s = payload.downcast_ref<::kelp::String>()) return ::std::string(s->view());
    return "(a payload that is not text)";
}

::testing::AssertionResult check_run(kelp::u64 k, bool panicked, ::std::string_view payload, ::std::string_view expected,
                                     const CountingAllocator& a) {
    auto fail = [&]() {
        return ::testing::AssertionFailure() << "with " << (expected == "drop bomb" ? "drop " : "copy ") << k
                                             << " panicking: ";
    };
    // A run passes with no explosion and no panic, or with both and the expected text. If nothing
    // panicked, this condition can only hold because the bomb went off and its panic was
    // swallowed.
    if (panicked != DropBomb::exploded() || (panicked && payload != expected))
        return fail() << (panicked ? "the scenario panicked with \"" + ::std::string(payload) + "\""
                                   : ::std::string("the armed bomb panicked, but the panic did not leave the scenario"));
    if (DropBomb::double_drops() != 0) return fail() << DropBomb::double_drops() << " bomb(s) dropped twice";
    // Also catches a negative count, which means that a bomb made before `arm` was dropped during
    // the run.
    if (DropBomb::live() != 0) return fail() << DropBomb::live() << " bomb(s) never dropped";
    if (auto b = a.balanced(); !b) return fail() << b.message();
    return ::testing::AssertionSuccess();
}

}  // namespace detail

}  // namespace kelp_test

// Every heap block of the library and of the tests goes through these; they replace the
// library's defaults, which are weak for that purpose.
extern "C" {

kelp::u8* __kelp_alloc(kelp::usize size, kelp::usize align) {
    if (!kelp_test::COUNTING.load(::std::memory_order_relaxed)) return __kdl_alloc(size, align);
    auto& t = kelp_test::tracker();
    ::std::lock_guard g(t.lock);
    if (kelp_test::record_allocation(t)) return nullptr;
    kelp::u8* p = __kdl_alloc(size, align);
    // Recorded under the same lock as the allocation, so no other thread can free the block
    // through these entry points before it is in the table.
    if (p != nullptr) t.blocks[p] = {size, align};
    return p;
}

kelp::u8* __kelp_alloc_zeroed(kelp::usize size, kelp::usize align) {
    if (!kelp_test::COUNTING.load(::std::memory_order_relaxed)) return __kdl_alloc_zeroed(size, align);
    auto& t = kelp_test::tracker();
    ::std::lock_guard g(t.lock);
    if (kelp_test::record_allocation(t)) return nullptr;
    kelp::u8* p = __kdl_alloc_zeroed(size, align);
    if (p != nullptr) t.blocks[p] = {size, align};
    return p;
}

void __kelp_dealloc(kelp::u8* ptr, kelp::usize size, kelp::usize align) {
    if (kelp_test::COUNTING.load(::std::memory_order_relaxed)) {
        auto& t = kelp_test::tracker();
        ::std::lock_guard g(t.lock);
        // The entry goes before the memory does: once released, the address may be handed to
        // another thread, whose new record would then be the one erased.
        kelp_test::check_free(t, ptr, size, align, "free");
    }
    __kdl_dealloc(ptr, size, align);
}

kelp::u8* __kelp_realloc(kelp::u8* ptr, kelp::usize old_size, kelp::usize align, kelp::usize new_size) {
    if (!kelp_test::COUNTING.load(::std::memory_order_relaxed)) return __kdl_realloc(ptr, old_size, align, new_size);
    auto& t = kelp_test::tracker();
    ::std::lock_guard g(t.lock);
    // A refused reallocation leaves the old block valid and still recorded, so its owner must
    // still free it.
    if (kelp_test::record_allocation(t)) return nullptr;
    // Read before `check_free` erases the entry. A block made before counting began stays
    // untracked when it is resized, so it cannot show up as a leak.
    bool known = t.blocks.count(ptr) != 0;
    kelp::u8* p = __kdl_realloc(ptr, old_size, align, new_size);
    if (p != nullptr) {
        // The old entry is removed before the new one is added because the block may keep its
        // address; the reverse order would erase the new record.
        kelp_test::check_free(t, ptr, old_size, align, "reallocation");
        if (known) t.blocks[p] = {new_size, align};
    }
    return p;
}

}
