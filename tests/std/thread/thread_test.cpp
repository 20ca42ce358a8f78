/*
 * Checks spawned threads, their handles, parking, sleeping and weak symbol lookup on Linux. Values
 * and panics come back through join, while the thread id, /proc and a helper program show what the
 * kernel or a whole process sees. The timing tests demand a minimum time; the one upper limit is
 * wide, since the scheduler may delay a thread. Loops around park re-check an atomic that is set
 * before unpark, because park may return without a cause.
 */
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "std/src/sys/unix/weak.h"
#include "std/src/thread/thread.h"
#include "std/src/time/time.h"
#include "support/support.h"

namespace {

using namespace kelp::prelude;
namespace thread = kelp::std::thread;
using kelp::Duration;
using kelp::std::time::Instant;
using kelp_test::run_program;

std::string s(const String& x) { return std::string(x.view()); }

TEST(Spawn, JoinGivesTheValueOrThePanicPayload) {
    auto h = thread::spawn([] { return String::from("from the thread"); });
    EXPECT_EQ(s(std::move(h).join().unwrap()), "from the thread");
    auto v = thread::spawn([] {});
    EXPECT_TRUE(std::move(v).join().is_ok());
    kelp_test::QuietPanics quiet;
    auto p = thread::spawn([]() -> int { KELP_PANIC("failed with {}", 7); }).join();
    ASSERT_TRUE(p.is_err());
    // A formatted panic message travels as a String, so the payload is checked for that type
    // before it is read.
    Box<Any> payload = std::move(p).unwrap_err();
    ASSERT_TRUE(payload.is<String>());
    EXPECT_EQ(s(*payload.downcast_ref<String>()), "failed with 7");
}

TEST(Spawn, ClosureCapturesAreDroppedOnTheThreadAndADetachedResultToo) {
    // Records the kernel id of the thread that destroys the value. Moving clears live in the
    // source, so only the final owner reports; otherwise the empty shells left by moves on the
    // calling thread would write its id.
    struct Probe {
        std::atomic<pid_t>* where;
        bool live = true;
        explicit Probe(std::atomic<pid_t>* w) : where(w) {}
        Probe(Probe&& o) noexcept : where(o.where) { o.live = false; }
        ~Probe() {
            if (live) where->store(static_cast<pid_t>(::syscall(SYS_gettid)));
        }
    };
    std::atomic<pid_t> capture_dropped{0}, result_dropped{0};
    std::atomic<pid_t> thread_tid{0};
    std::atomic<bool> go{false};
    {
        // The thread waits for go, which is set after the handle is gone, so its result is
        // produced when nobody can join it any more.
        auto h = thread::spawn([p = Probe(&capture_dropped), &result_dropped, &thread_tid, &go] {
            thread_tid.store(static_cast<pid_t>(::syscall(SYS_gettid)));
            while (!go.load()) thread::yield_now();
            return Probe(&result_dropped);
        });
        // Dropped unjoined: detached.
    }
    go.store(true);
    // A detached thread cannot be joined, so the test polls: up to 2000 sleeps of 1 ms, about two
    // seconds or more, until the result's destructor has stored an id.
    for (int i = 0; i < 2000 && result_dropped.load() == 0; ++i) thread::sleep(Duration::from_millis(1));
    EXPECT_NE(thread_tid.load(), 0);
    EXPECT_EQ(capture_dropped.load(), thread_tid.load());
    EXPECT_EQ(result_dropped.load(), thread_tid.load());
}

TEST(Spawn, NamesReachTheKernelCutTo15Bytes) {
    // The second name is exactly 15 bytes and stays whole; the third is cut after
    // `a-much-longer-t`, its first 15 bytes.
    struct Case {
        const char* name;
        const char* comm;
    } cases[] = {{"short", "short"}, {"exactly15bytes!", "exactly15bytes!"}, {"a-much-longer-thread-name", "a-much-longer-t"}};
    for (const Case& c : cases) {
        auto h = thread::Builder().name(String::from(kelp::str::from_c_str(c.name))).spawn([] {
            // The thread reads its own entry, because the entry exists only while the thread is
            // alive.
            std::ifstream f("/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/comm");
            std::string comm;
            std::getline(f, comm);
            return std::make_pair(comm, std::string(thread::current().name().unwrap().view()));
        });
        // The first unwrap is for the spawn, which can fail by itself; the one after join is for
        // the thread's outcome.
        auto [comm, name] = std::move(h).unwrap().join().unwrap();
        EXPECT_EQ(comm, c.comm);
        EXPECT_EQ(name, c.name) << "the handle keeps the whole name";
    }
}

TEST(Spawn, NameWithInteriorNulPanics) {
    // The length 3 is passed explicitly, because from_c_str would stop at the zero byte. In the
    // message 1 is the index of that byte, and 97 and 98 are the codes of a and b.
    EXPECT_PANIC((void)thread::Builder().name(String::from(kelp::str::from_utf8_unchecked("a\0b", 3))).spawn([] {}),
                 "thread name may not contain interior null bytes: NulError(1, [97, 0, 98])");
}

TEST(Spawn, ReportsNameTheThreadOrSayUnnamed) {
    auto r = run_program("threads", {"panics"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "joined 1 1\n");
    EXPECT_THAT(r.err, ::testing::HasSubstr("thread 'worker' panicked at 'boom', "));
    EXPECT_THAT(r.err, ::testing::HasSubstr("thread '<unnamed>' panicked at 'boom too', "));
}

TEST(Spawn, StackSizeFollowsKelpMinStack) {
    // Each size is measured in a fresh process, which prints it as a plain number; stoull throws
    // if the output does not start with one.
    auto size_for = [](const char* value) {
        auto r = run_program("threads", {"stack_size", value});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return std::stoull(r.out);
    };
    EXPECT_GE(size_for("-"), 2097152u);
    EXPECT_LT(size_for("-"), 2097152u + 1024 * 1024);
    // Text that is not a number is ignored and still gives at least the 2 MiB seen without a
    // setting.
    EXPECT_GE(size_for("abc"), 2097152u);
    EXPECT_GE(size_for("8000000"), 8000000u);
    // 0: the C library's minimum, far below the default.
    EXPECT_LT(size_for("0"), 2097152u);
    // Not a whole number of pages: accepted (glibc takes it and aligns it a little itself).
    unsigned long long odd = size_for("3000001");
    // 3000001 lies between 732 and 733 pages of 4096 bytes. The bounds let the size fall short by
    // less than one page or grow by less than 65536 bytes.
    EXPECT_GT(odd, 3000001u - 4096);
    EXPECT_LT(odd, 3000001u + 65536);
}

TEST(Handle, CurrentIsOneHandlePerThreadWithAFreshIdForForeignThreads) {
    thread::Thread a = thread::current();
    thread::Thread b = thread::current();
    EXPECT_TRUE(thread::Thread::ptr_eq(a, b));
    u64 mine = a.id().as_u64();
    u64 other = 0;
    bool unnamed = false;
    // std::thread starts this one, so its handle is made by its first call to current(): unnamed,
    // and with a later id than mine, which was taken before.
    std::thread([&] {
        thread::Thread t = thread::current();
        other = t.id().as_u64();
        unnamed = t.name().is_none();
    }).join();
    EXPECT_GT(other, mine);
    EXPECT_TRUE(unnamed);
    EXPECT_GT(thread::Thread::new_(None).id().as_u64(), other) << "every handle takes the next id";
}

TEST(Handle, DebugForms) {
    thread::Thread t = thread::Thread::new_(Some(String::from("x")));
    // The id depends on how many handles were made earlier, so the expected text is built from t
    // itself. Doubled braces print as single ones.
    String expected = KELP_FORMAT("Thread {{ id: ThreadId({}), name: Some(\"x\") }}", t.id().as_u64());
    EXPECT_EQ(s(KELP_FORMAT("{:?}", t)), s(expected));
    EXPECT_EQ(s(KELP_FORMAT("{:?}", thread::Builder().name(String::from("w")))), "Builder { name: Some(\"w\"), stack_size: None }");
    EXPECT_EQ(s(KELP_FORMAT("{:?}", thread::Builder().stack_size(4096))), "Builder { name: None, stack_size: Some(4096) }");
}

TEST(Park, UnparkBeforeParkLeavesOneToken) {
    thread::Thread me = thread::current();
    // Unpark sets a token and does not count, so two calls leave no more than one.
    me.unpark();
    me.unpark();
    Instant start = Instant::now();
    thread::park();  // the token: returns at once
    thread::park_timeout(Duration::from_millis(50));  // no second token
    EXPECT_GE(start.elapsed(), Duration::from_millis(50));
}

TEST(Park, ParkTimeoutReturnsAfterTheTimeOrEarlyOnUnpark) {
    Instant start = Instant::now();
    thread::park_timeout(Duration::ZERO);
    thread::park_timeout_ms(20);
    EXPECT_GE(start.elapsed(), Duration::from_millis(20));

    std::atomic<bool> parked_done{false};
    auto h = thread::spawn([&] {
        Instant t0 = Instant::now();
        while (!parked_done.load()) thread::park();  // spurious returns loop
        return t0.elapsed();
    });
    thread::sleep(Duration::from_millis(10));
    // The flag must be set before unpark. In the other order the thread could wake, still see
    // false and park again with no token left to wake it.
    parked_done.store(true);
    h.thread().unpark();
    // 30 seconds is no timing demand; it only separates a wake-up from a hang.
    EXPECT_LT(std::move(h).join().unwrap(), Duration::from_secs(30));
}

TEST(Park, PingPongHandsTheTokenBackAndForth) {
    std::atomic<int> turn{0};
    // Taken outside the closure, where current() would give the spawned thread instead.
    thread::Thread main_thread = thread::current();
    auto h = thread::spawn([&] {
        // turn is 1 when this thread may go and 0 when the main thread may. Each side stores the
        // new value and then unparks the other; an unpark that comes before the park leaves its
        // token, so no hand-over is lost. Both loops run 1000 times, so neither side waits for a
        // partner that has finished.
        for (int i = 0; i < 1000; ++i) {
            while (turn.load() != 1) thread::park();
            turn.store(0);
            main_thread.unpark();
        }
    });
    for (int i = 0; i < 1000; ++i) {
        turn.store(1);
        h.thread().unpark();
        while (turn.load() != 0) thread::park();
    }
    EXPECT_TRUE(std::move(h).join().is_ok());
}

TEST(Sleep, SleepsAtLeastTheDuration) {
    Instant start = Instant::now();
    thread::sleep(Duration::ZERO);
    thread::sleep_ms(15);
    // The zero sleep adds nothing that can be counted on, so the bound is the 15 ms alone.
    EXPECT_GE(start.elapsed(), Duration::from_millis(15));
    EXPECT_GE(thread::available_concurrency().unwrap().get(), 1u);
}

TEST(Weak, FindsPresentSymbolsOnly) {
    // constinit means that building the object runs no code, so the symbol is looked up by get and
    // not at start-up.
    static constinit kelp::std::sys::unix::weak::Weak<void* (*)(size_t)> MALLOC("malloc");
    static constinit kelp::std::sys::unix::weak::Weak<void (*)()> MISSING("kelp_no_such_symbol");
    // The name has a zero byte in its middle, which no C symbol name can contain, so get answers
    // None as it does for an absent symbol.
    static constinit kelp::std::sys::unix::weak::Weak<void* (*)(size_t)> EMBEDDED_NUL("mal\0loc");
    EXPECT_TRUE(MALLOC.get().is_some());
    EXPECT_TRUE(MISSING.get().is_none());
    EXPECT_TRUE(EMBEDDED_NUL.get().is_none());
}

}  // namespace
