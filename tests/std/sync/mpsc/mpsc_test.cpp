/*
 * Checks channels from the small parts up: error texts, wait and signal tokens, the queue of
 * waiting nodes, then the channels made by `channel` and the bounded ones made by `sync_channel`.
 * Messages go from cloneable senders to one receiver, and a failed send returns its message inside
 * the error. A side disconnects when its handles are destroyed, which the tests bring about by
 * moving them into a short-lived `gone` or into a thread's closure. Cases common to both kinds are
 * templates over a factory or a receiver.
 */
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "std/src/sync/mpsc/mpsc.h"
#include "std/src/thread/thread.h"
#include "support/panic_safety.h"
#include "support/support.h"

namespace {

using namespace kelp::prelude;
namespace mpsc = kelp::std::sync::mpsc;
namespace thread = kelp::std::thread;
using kelp::Duration;
using kelp::std::time::Instant;
using mpsc::RecvTimeoutError;
using mpsc::TryRecvError;

std::string s(const String& x) { return std::string(x.view()); }

TEST(ChannelErrors, TextsAndDebugForms) {
    struct Case {
        String got;
        const char* want;
    } cases[] = {
        {KELP_FORMAT("{}", mpsc::RecvError{}), "receiving on a closed channel"},
        {KELP_FORMAT("{:?}", mpsc::RecvError{}), "RecvError"},
        {KELP_FORMAT("{}", TryRecvError::Empty), "receiving on an empty channel"},
        {KELP_FORMAT("{}", TryRecvError::Disconnected), "receiving on a closed channel"},
        {KELP_FORMAT("{:?}", TryRecvError::Empty), "Empty"},
        {KELP_FORMAT("{:?}", TryRecvError::Disconnected), "Disconnected"},
        {KELP_FORMAT("{}", RecvTimeoutError::Timeout), "timed out waiting on channel"},
        {KELP_FORMAT("{}", RecvTimeoutError::Disconnected), "channel is empty and sending half is closed"},
        {KELP_FORMAT("{:?}", RecvTimeoutError::Timeout), "Timeout"},
        {KELP_FORMAT("{:?}", RecvTimeoutError::Disconnected), "Disconnected"},
        {KELP_FORMAT("{}", mpsc::SendError<int>(1)), "sending on a closed channel"},
        {KELP_FORMAT("{:?}", mpsc::SendError<int>(1)), "SendError { .. }"},
        {KELP_FORMAT("{}", mpsc::TrySendError<int>::full(1)), "sending on a full channel"},
        {KELP_FORMAT("{}", mpsc::TrySendError<int>::disconnected(1)), "sending on a closed channel"},
        {KELP_FORMAT("{:?}", mpsc::TrySendError<int>::full(1)), "Full(..)"},
        {KELP_FORMAT("{:?}", mpsc::TrySendError<int>::disconnected(1)), "Disconnected(..)"},
        {KELP_FORMAT("{:?}", kelp::std::sync::mpsc::sync::Failure::Empty), "Empty"},
        {KELP_FORMAT("[{:>10}]", mpsc::RecvError{}), "[receiving on a closed channel]"},
    };
    // The last row asks for width 10 with a text of 29 characters, which must come out neither
    // padded nor cut.
    for (const Case& c : cases) EXPECT_EQ(s(c.got), c.want);
    // A plain receive fails only on a closed channel, so its error never turns into `Timeout`.
    EXPECT_EQ(mpsc::to_recv_timeout_error(mpsc::RecvError{}), RecvTimeoutError::Disconnected);
    // The message need not be printable for the error to be.
    struct Opaque {};
    EXPECT_EQ(s(KELP_FORMAT("{:?}", mpsc::SendError<Opaque>(Opaque{}))), "SendError { .. }");
}

TEST(Blocking, ATokenPairWakesOnceAndAPastDeadlineDoesNotWait) {
    auto [wait, signal] = mpsc::blocking::tokens();
    Instant start = Instant::now();
    // The deadline `start` has been reached by the time of the call, so an unsignalled token gives
    // false at once.
    EXPECT_FALSE(wait.wait_max_until(start));
    EXPECT_TRUE(signal.signal());
    // A clone shares the state of its pair: `signal` returns true only for the call that changes
    // it.
    EXPECT_FALSE(signal.clone().signal()) << "already signalled";
    EXPECT_TRUE(wait.wait_max_until(start)) << "signalled before the wait";
    // Waiting does not use the signal up; otherwise this second wait on the same token would block
    // forever.
    wait.wait();
    // The unpark of the first signal left a token; a fresh pair still waits its full time.
    auto [w2, s2] = mpsc::blocking::tokens();
    (void)s2;
    thread::park_timeout(Duration::ZERO);
    start = Instant::now();
    EXPECT_FALSE(w2.wait_max_until(start + Duration::from_millis(20)));
    EXPECT_GE(start.elapsed(), Duration::from_millis(20));
}

TEST(WaiterQueue, DequeuesOldestFirstAndRemovesFromAnyPlace) {
    namespace q = kelp::std::sync::mpsc::sync;
    q::Queue queue;
    EXPECT_TRUE(queue.dequeue().is_none());
    // The queue is handed the addresses of these locals, so a node has to stay alive and in place
    // for as long as it is queued.
    q::Node a, b, c;
    auto wa = queue.enqueue(&a);
    auto wb = queue.enqueue(&b);
    auto wc = queue.enqueue(&c);
    // `remove` tells whether the node was still queued. Taking b from the middle must leave a
    // linked to c, which the two `dequeue` calls below confirm.
    EXPECT_TRUE(queue.remove(&b));
    EXPECT_FALSE(queue.remove(&b));
    auto first = queue.dequeue();
    ASSERT_TRUE(first.is_some());
    EXPECT_TRUE(first->same_pair(wa));
    EXPECT_TRUE(queue.dequeue()->same_pair(wc));
    EXPECT_TRUE(queue.is_empty());
}

TEST(Channel, DeliversInOrderAndIterationEndsWithTheLastSender) {
    auto [tx, rx] = mpsc::channel<int>();
    // The closure owns the only sender, which goes away with the thread's work. A sender kept in
    // this scope would leave the loop below waiting forever.
    auto h = thread::spawn([tx = std::move(tx)] {
        for (int i = 0; i < 1000; ++i) (void)tx.send(i);
    });
    int expect = 0;
    // Comparing with a running count catches a lost, doubled or reordered message; the total below
    // catches a loop that ends too early.
    for (int v : rx.iter()) EXPECT_EQ(v, expect++);
    EXPECT_EQ(expect, 1000);
    (void)std::move(h).join();
    EXPECT_EQ(rx.try_recv().unwrap_err(), TryRecvError::Disconnected);
}

// `make` returns a fresh channel of `String` for each block. It must hold at least two messages,
// because the second block sends twice before it receives anything.
template <class Make>
void disconnection_cases(Make make) {
    {  // receiver first: the message comes back
        auto [tx, rx] = make();
        { auto gone = std::move(rx); }
        auto r = tx.send(String::from("back"));
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(s(std::move(r).unwrap_err().into_inner()), "back");
    }
    {  // last sender first: what was sent is still received, then Disconnected
        auto [tx, rx] = make();
        auto tx2 = tx.clone();
        ASSERT_TRUE(tx.send(String::from("one")).is_ok());
        ASSERT_TRUE(tx2.send(String::from("two")).is_ok());
        { auto gone = std::move(tx); }
        { auto gone = std::move(tx2); }
        EXPECT_EQ(s(rx.recv().unwrap()), "one");
        EXPECT_EQ(s(rx.try_recv().unwrap()), "two");
        // Disconnection is reported only after both queued messages are out, and then by `recv`
        // and `recv_timeout` alike, the latter without sitting out its 5 seconds.
        EXPECT_EQ(rx.recv().unwrap_err(), mpsc::RecvError{});
        EXPECT_EQ(rx.recv_timeout(Duration::from_secs(5)).unwrap_err(), RecvTimeoutError::Disconnected);
    }
    {  // while the receiver is blocked
        auto [tx, rx] = make();
        // The thread holds the last sender for 20 ms and sends nothing, so the blocked `recv` has
        // to be woken by the sender's destruction alone.
        auto h = thread::spawn([tx = std::move(tx)] { thread::sleep(Duration::from_millis(20)); });
        EXPECT_TRUE(rx.recv().is_err());
        (void)std::move(h).join();
    }
}

TEST(Channel, DisconnectionInEveryOrder) {
    disconnection_cases([] { return mpsc::channel<String>(); });
}

TEST(SyncChannel, DisconnectionInEveryOrder) {
    disconnection_cases([] { return mpsc::sync_channel<String>(2); });
    // A sender blocked on a full channel gets its message back when the receiver leaves.
    auto [tx, rx] = mpsc::sync_channel<int>(1);
    (void)tx.send(1);
    std::atomic<bool> blocked{false};
    auto h = thread::spawn([&blocked, tx = std::move(tx)] {
        blocked.store(true);
        return tx.send(2);
    });
    while (!blocked.load()) thread::yield_now();
    // The flag is set just before the send, so this pause gives the thread time to block. If it is
    // slower than that, the send meets a receiver that is already gone and still returns 2.
    thread::sleep(Duration::from_millis(10));
    { auto gone = std::move(rx); }
    auto r = std::move(h).join().unwrap();
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(std::move(r).unwrap_err().into_inner(), 2);
}

TEST(SyncChannel, BoundZeroIsARendezvous) {
    auto [tx, rx] = mpsc::sync_channel<int>(0);
    // With bound 0 there is no slot to keep a message in, so `try_send` succeeds only while a
    // receiver is waiting.
    EXPECT_TRUE(tx.try_send(1).unwrap_err().is_full()) << "no receiver is waiting";
    std::atomic<bool> sent{false};
    auto h = thread::spawn([&sent, tx = tx.clone()] {
        (void)tx.send(7);
        sent.store(true);
    });
    thread::sleep(Duration::from_millis(20));
    EXPECT_FALSE(sent.load()) << "the send waits for the receiver";
    EXPECT_EQ(rx.recv().unwrap(), 7);
    (void)std::move(h).join();
    EXPECT_TRUE(sent.load());
    // A receiver waiting makes try_send succeed.
    auto g = thread::spawn([tx = tx.clone()] {
        // The helper may start before the main thread waits in `recv`. It retries up to 1000 times
        // with 1 ms between attempts, so it gives up after a second or more instead of hanging.
        for (int i = 0; i < 1000; ++i) {
            if (tx.try_send(9).is_ok()) return true;
            thread::sleep(Duration::from_millis(1));
        }
        return false;
    });
    EXPECT_EQ(rx.recv().unwrap(), 9);
    EXPECT_TRUE(std::move(g).join().unwrap());
    // The receiver leaving during a rendezvous hands the message back.
    auto late = thread::spawn([tx = std::move(tx)] { return tx.send(5); });
    thread::sleep(Duration::from_millis(20));
    { auto gone = std::move(rx); }
    // Message 5 comes back whether the sender was already blocked or reached the channel after the
    // receiver had left.
    auto r = std::move(late).join().unwrap();
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(std::move(r).unwrap_err().into_inner(), 5);
}

TEST(SyncChannel, TrySendReportsFullAndDisconnected) {
    auto [tx, rx] = mpsc::sync_channel<int>(2);
    EXPECT_TRUE(tx.try_send(1).is_ok());
    EXPECT_TRUE(tx.try_send(2).is_ok());
    // With bound 2, messages 1 and 2 take both slots and 3 is handed back unqueued. Receiving 1
    // frees a slot, which 4 then takes.
    auto full = tx.try_send(3);
    ASSERT_TRUE(full.is_err());
    EXPECT_TRUE(full.error().is_full());
    EXPECT_EQ(std::move(full).unwrap_err().into_inner(), 3);
    EXPECT_EQ(rx.recv().unwrap(), 1);
    EXPECT_TRUE(tx.try_send(4).is_ok());
    { auto gone = std::move(rx); }
    // Messages 2 and 4 had filled the channel again, yet once the receiver is gone the answer must
    // be `Disconnected` and not full.
    EXPECT_EQ(tx.try_send(5).unwrap_err().kind(), mpsc::TrySendError<int>::Kind::Disconnected);
}

// The channel must be empty and must still have a sender; without one the result would be
// `Disconnected` instead of `Timeout`.
template <class Rx>
void check_timeouts(const Rx& rx) {
    for (u64 ms : {u64{0}, u64{15}, u64{40}}) {
        Instant start = Instant::now();
        EXPECT_EQ(rx.recv_timeout(Duration::from_millis(ms)).unwrap_err(), RecvTimeoutError::Timeout);
        Duration took = start.elapsed();
        EXPECT_GE(took, Duration::from_millis(ms));
        // The lower bound is exact, while the upper one leaves two seconds for a busy machine.
        EXPECT_LT(took, Duration::from_millis(ms + 2000)) << "never much later";
    }
    EXPECT_EQ(rx.try_recv().unwrap_err(), TryRecvError::Empty);
}

TEST(Channel, RecvTimeoutReturnsAfterTheDeadline) {
    auto [tx, rx] = mpsc::channel<int>();
    check_timeouts(rx);
    auto h = thread::spawn([tx = std::move(tx)] {
        thread::sleep(Duration::from_millis(10));
        (void)tx.send(3);
    });
    // The 60 seconds are only a ceiling, as the message arrives after about 10 ms.
    EXPECT_EQ(rx.recv_timeout(Duration::from_secs(60)).unwrap(), 3);
    (void)std::move(h).join();
    // The join above guarantees that the sender is gone, so even the longest possible duration
    // must return at once.
    EXPECT_EQ(rx.recv_timeout(Duration::MAX).unwrap_err(), RecvTimeoutError::Disconnected);
}

TEST(SyncChannel, RecvTimeoutReturnsAfterTheDeadline) {
    // Bound 0 takes the path where sender and receiver meet, bound 3 the one through the buffer.
    for (usize bound : {usize{0}, usize{3}}) {
        auto [tx, rx] = mpsc::sync_channel<int>(bound);
        check_timeouts(rx);
        auto h = thread::spawn([tx = std::move(tx)] {
            thread::sleep(Duration::from_millis(10));
            (void)tx.send(3);
        });
        EXPECT_EQ(rx.recv_timeout(Duration::from_secs(60)).unwrap(), 3);
        (void)std::move(h).join();
    }
}

// Random sends (and try_sends), sender clones and drops on several threads against one receiver
// that mixes blocking, non-blocking and timed receives. What a mutex-guarded deque would deliver
// is the model: every message sent successfully arrives exactly once, each sender's in order.
template <class Make>
void model_check(Make make, bool has_try_send, u32 seed) {
    constexpr int PRODUCERS = 3, OPS = 400;
    auto channel = make();
    auto tx = std::move(channel.first);
    auto rx = std::move(channel.second);
    // Sized before the threads start, so the outer vector never reallocates. Producer p appends
    // only to `sent[p]`, and the main thread reads the lists after joining, so no lock is needed.
    std::vector<std::vector<u64>> sent(PRODUCERS);
    std::vector<thread::JoinHandle<Unit>> producers;
    for (int p = 0; p < PRODUCERS; ++p) {
        producers.push_back(thread::spawn([&, p, mine = tx.clone()] {
            // Each producer gets a sequence of its own: seed 2 gives 62, 63 and 64.
            std::mt19937 rng(seed * 31 + p);
            // An optional second sender, created, replaced and dropped at random, so that the
            // number of senders changes while messages are in flight.
            Option<decltype(tx.clone())> extra;
            u64 seq = 0;
            for (int i = 0; i < OPS; ++i) {
                // The producer goes into the upper 32 bits and its counter into the lower ones: p
                // = 2 and seq = 5 give 0x200000005, which the receiving side splits into 2 and 5
                // again.
                u64 v = (u64(p) << 32) | seq;
                // `via` may refer to the sender inside `extra`. Cases 0 and 1 replace or clear
                // that sender, so they must not use `via` afterwards.
                const auto& via = extra.is_some() && rng() % 2 ? *extra : mine;
                switch (rng() % 8) {
                    case 0: extra = mine.clone(); break;
                    case 1: extra = None; break;
                    case 2:
                        // A sender type without `try_send` drops this branch at compile time and
                        // falls through to the blocking send.
                        if constexpr (requires { via.try_send(v); }) {
                            if (has_try_send && via.try_send(v).is_ok()) sent[p].push_back(seq++);
                            break;
                        }
                        [[fallthrough]];
                    default:
                        // `seq` advances only after a successful send, so a refused number is used
                        // again and `sent[p]` has no gaps.
                        if (via.send(v).is_ok()) sent[p].push_back(seq++);
                }
            }
        }));
    }
    { auto gone = std::move(tx); }
    std::mt19937 rng(seed);
    std::vector<std::vector<u64>> got(PRODUCERS);
    // The loop can end only once every sender is gone: the original was dropped just above, and
    // the clones go with the producers' closures.
    for (;;) {
        Option<u64> v;
        bool done = false;
        switch (rng() % 3) {
            case 0: {
                auto r = rx.recv();
                // The blocking receive has a single error, so any failure ends the loop; the other
                // two must tell an empty channel from a closed one and go round again with `v`
                // unset.
                if (r.is_ok()) v = r.value(); else done = true;
                break;
            }
            case 1: {
                auto r = rx.try_recv();
                if (r.is_ok()) v = r.value(); else done = r.error() == TryRecvError::Disconnected;
                break;
            }
            default: {
                // Waits between 0 and 199 microseconds, short enough for time-outs to mix with
                // deliveries.
                auto r = rx.recv_timeout(Duration::from_micros(rng() % 200));
                if (r.is_ok()) v = r.value(); else done = r.error() == RecvTimeoutError::Disconnected;
            }
        }
        if (done) break;
        if (v.is_some()) got[*v >> 32].push_back(*v & 0xffffffff);
    }
    for (auto& h : producers) (void)std::move(h).join();
    // Equality per producer checks loss, duplicates and order at once. The order between producers
    // is left open.
    for (int p = 0; p < PRODUCERS; ++p) EXPECT_EQ(got[p], sent[p]) << "producer " << p << " seed " << seed;
}

TEST(Channel, ModelCheckOfConcurrentSendersAndReceives) {
    for (u32 seed = 1; seed <= 6; ++seed) model_check([] { return mpsc::channel<u64>(); }, false, seed);
}

TEST(SyncChannel, ModelCheckOfConcurrentSendersAndReceives) {
    // The bounds stand for a direct handover, a single slot and a small buffer; with three seeds
    // each that makes nine runs.
    for (usize bound : {usize{0}, usize{1}, usize{5}})
        for (u32 seed = 1; seed <= 3; ++seed) model_check([bound] { return mpsc::sync_channel<u64>(bound); }, true, seed);
}

TEST(Channel, MessagesLeftWhenTheReceiverGoesAreDroppedOnceEvenIfADropPanics) {
    EXPECT_TRUE(kelp_test::every_drop_panic([] {
        auto [tx, rx] = mpsc::channel<kelp_test::DropBomb>();
        // One message is received below, which leaves 69 of the 70 for the channel to destroy.
        for (int i = 0; i < 70; ++i) (void)tx.send(kelp_test::DropBomb(i));  // spans three blocks
        (void)rx.recv();
    }));
    EXPECT_TRUE(kelp_test::every_drop_panic([] {
        auto [tx, rx] = mpsc::channel<kelp_test::DropBomb>();
        { auto gone = std::move(rx); }
        // The message now lives in the error held by `r`, and is destroyed with it at the end of
        // the lambda.
        auto r = tx.send(kelp_test::DropBomb(1));  // comes back
    }));
}

TEST(SyncChannel, MessagesLeftWhenTheReceiverGoesAreDroppedOnceEvenIfADropPanics) {
    EXPECT_TRUE(kelp_test::every_drop_panic([] {
        // Bound 8 is more than the six messages, so no send blocks although nobody is receiving
        // yet; after one receive, five are left.
        auto [tx, rx] = mpsc::sync_channel<kelp_test::DropBomb>(8);
        for (int i = 0; i < 6; ++i) (void)tx.send(kelp_test::DropBomb(i));
        (void)rx.recv();
    }));
}

TEST(Channel, MovedFromHandlesPanicClearly) {
    auto channel = mpsc::channel<int>();
    auto tx = std::move(channel.first);
    auto rx = std::move(channel.second);
    auto tx2 = std::move(tx);
    auto rx2 = std::move(rx);
    EXPECT_PANIC((void)tx.send(1), "use of a moved-from Sender");
    EXPECT_PANIC((void)rx.try_recv(), "use of a moved-from Receiver");
    // The handles moved to must still work after the two panics, so the channel itself was not
    // disturbed.
    EXPECT_TRUE(tx2.send(1).is_ok());
    EXPECT_EQ(rx2.recv().unwrap(), 1);
}

}  // namespace
