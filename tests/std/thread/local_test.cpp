/*
 * Checks thread-local values: one per thread, made on first use, destroyed at the thread's end and
 * refused after that. Tests of destruction do their accesses on a short-lived std::thread, because
 * its end runs the destructors, and join it before they read what was recorded. Noisy logs each
 * construction and destruction in a shared list, and its destructor goes back to the keys to probe
 * them in that state. The last test feeds the fallback list of destructors directly.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "std/src/sys_common/thread_local_dtor.h"
#include "std/src/thread/thread.h"
#include "support/support.h"

namespace {

using namespace kelp::prelude;
namespace thread = kelp::std::thread;
using thread::local::AccessError;

std::string s(const String& x) { return std::string(x.view()); }

// The text of a panic payload (a str or a String).
std::string payload_text(const Box<Any>& p) {
    // Both text types are tried without taking the payload out of its box, so the caller keeps it.
    if (auto t = p.downcast_ref<kelp::str>()) return std::string(t->view());
    if (auto t = p.downcast_ref<String>()) return s(*t);
    return "<not text>";
}

// What the destructors saw, in order; guarded by the joins that separate the test's threads.
std::vector<std::string> events;

struct Noisy {
    const char* name;
    explicit Noisy(const char* n) : name(n) { events.push_back(std::string("make ") + n); }
    // A moved-from object has a null name and its destructor returns at once, so moving a value
    // into its storage adds no false drop event.
    Noisy(Noisy&& o) noexcept : name(std::exchange(o.name, nullptr)) {}
    // Defined after the keys, since its body names them.
    ~Noisy();
};

KELP_THREAD_LOCAL(Noisy, FIRST, Noisy("first"));
KELP_THREAD_LOCAL(Noisy, SECOND, Noisy("second"));
KELP_THREAD_LOCAL(Noisy, LATE, Noisy("late"));
KELP_THREAD_LOCAL_CONST(Cell<int>, COUNTER, Cell<int>(0));

Noisy::~Noisy() {
    if (name == nullptr) return;
    events.push_back(std::string("drop ") + name);
    // Its own variable is being destroyed: AccessError.
    const kelp::std::thread::local::LocalKey<Noisy>& self = std::string(name) == "first" ? FIRST : std::string(name) == "second" ? SECOND : LATE;
    if (self.try_with([](const Noisy&) {}).is_err()) events.push_back(std::string("gone ") + name);
    // A variable first touched here is made, and dropped in turn.
    if (std::string(name) == "second") LATE.with([](const Noisy&) {});
}

TEST(LocalKey, EachThreadHasItsOwnValueAndTheConstFormNeverFails) {
    COUNTER.with([](const Cell<int>& c) { c.set(5); });
    // Starts at -1 so that a 0 can only come from the other thread's own fresh COUNTER, not from
    // the 5 set here.
    int other = -1;
    std::thread([&] { other = COUNTER.with([](const Cell<int>& c) { return c.get(); }); }).join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(COUNTER.with([](const Cell<int>& c) { return c.get(); }), 5);
}

TEST(LocalKey, DestructorsRunOncePerThreadNewestFirst) {
    // The list is global, so events of an earlier test have to go first.
    events.clear();
    std::thread([] {
        FIRST.with([](const Noisy&) {});
        SECOND.with([](const Noisy&) {});
        // The second access finds the value already there and must not log another make.
        SECOND.with([](const Noisy&) {});
    }).join();
    // SECOND was made last, so it goes first. Its destructor makes LATE, which is now the newest
    // and is dropped before the older FIRST.
    std::vector<std::string> expected = {"make first",  "make second", "drop second", "gone second", "make late",
                                         "drop late",   "gone late",   "drop first",  "gone first"};
    EXPECT_EQ(events, expected);
}

TEST(LocalKey, WithAfterDestructionPanicsWithTheExactText) {
    std::string seen;
    struct ReadsFirstLate {
        std::string* seen;
        ~ReadsFirstLate() {
            kelp_test::QuietPanics quiet;
            // The panic has to be caught here: a destructor is noexcept by default, so one that
            // escaped would end the process.
            auto r = kelp::std::panic::catch_unwind([] { FIRST.with([](const Noisy&) {}); });
            if (r.is_err()) *seen = payload_text(r.error());
        }
    };
    // seen lives on the test's stack and is written while the thread shuts down; the join keeps it
    // alive long enough.
    std::thread([&] {
        // `reader` registers its destructor before FIRST does, so it runs after FIRST is gone.
        static thread_local ReadsFirstLate reader{&seen};
        (void)reader;
        FIRST.with([](const Noisy&) {});
    }).join();
    EXPECT_EQ(seen, "cannot access a Thread Local Storage value during or after destruction: AccessError");
}

TEST(LocalKey, CurrentAfterTheThreadInfoIsGonePanics) {
    std::string seen;
    struct AsksForCurrent {
        std::string* seen;
        ~AsksForCurrent() {
            kelp_test::QuietPanics quiet;
            auto r = kelp::std::panic::catch_unwind([] { (void)thread::current(); });
            if (r.is_err()) *seen = payload_text(r.error());
        }
    };
    std::thread([&] {
        // Constructed before current() is called, so its destructor runs once the thread info is
        // gone and its own call to current() must panic.
        static thread_local AsksForCurrent asker{&seen};
        (void)asker;
        (void)thread::current();  // the thread info is registered after `asker`: destroyed first
    }).join();
    EXPECT_EQ(seen,
              "use of std::thread::current() is not possible after the thread's local data has been destroyed");
}

TEST(LocalKey, AccessErrorForms) {
    EXPECT_EQ(s(KELP_FORMAT("{}", AccessError{})), "already destroyed");
    EXPECT_EQ(s(KELP_FORMAT("{:?}", AccessError{})), "AccessError");
}

std::vector<int> fallback_order;
void record(void* p) {
    // p is read when the thread ends, after its lambda has returned, so the registered integers
    // are static and not locals.
    int v = *static_cast<int*>(p);
    fallback_order.push_back(v);
    // Registered while the list runs: run by the same pass.
    static int late = 99;
    if (v == 2) kelp::std::sys_common::thread_local_dtor::register_dtor_fallback(&late, &record);
}

TEST(ThreadLocalDtor, FallbackListRunsInOrderIncludingLateRegistrations) {
    fallback_order.clear();
    static int one = 1, two = 2;
    std::thread([] {
        kelp::std::sys_common::thread_local_dtor::register_dtor_fallback(&one, &record);
        kelp::std::sys_common::thread_local_dtor::register_dtor_fallback(&two, &record);
    }).join();
    // 1 and 2 run in the order of registration. The callback for 2 adds 99, and 99 adds nothing
    // more, so the pass ends.
    EXPECT_EQ(fallback_order, (std::vector<int>{1, 2, 99}));
}

}  // namespace
