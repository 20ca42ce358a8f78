/*
 * Exercises buffered reading, buffered writing and line-wise writing against small fake readers
 * and writers whose behaviour is scripted call by call. The buffering objects mostly hold their
 * reader or writer by reference, so a test can inspect what reached it while the buffer is still
 * alive. The checks compare three things: the bytes passed through, the bytes still buffered, and
 * the number and size of the calls made underneath. Partial transfers, errors, panics and
 * destruction each get their own tests, and the last test repeats the line rule over a real pipe.
 */
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/io_scripted.h"
#include "support/panic_safety.h"

using namespace kelp::prelude;
namespace io = kelp::std::io;
using io::BufReader;
using io::BufWriter;
using io::ErrorKind;
using io::LineWriter;
using kelp_test::data;
using kelp_test::fail;
using kelp_test::ScriptedReader;

namespace {

std::span<const u8> bytes(std::string_view s) { return {reinterpret_cast<const u8*>(s.data()), s.size()}; }
std::string text(std::span<const u8> b) { return std::string(b.begin(), b.end()); }
// Renders through the "{}" format into a std::string, so that messages can be compared with plain
// literals.
template <class T>
std::string shown(const T& v) {
    return std::string(KELP_FORMAT("{}", v).view());
}

// A writer that takes accept[i] bytes at call i (all when the list is shorter), fails at the calls
// named in `fails`, panics at call `panic_at`, and records what every call was given.
struct StepWriter : io::Write {
    std::vector<usize> accept;
    std::vector<std::pair<usize, ErrorKind>> fails;
    // No call count reaches this value, so by default the writer does not panic.
    usize panic_at = SIZE_MAX;
    bool vectored = true;
    std::vector<std::string> calls;  // the bytes each call was given
    std::string out;                 // what was accepted
    int flushes = 0;

    // Wraps the buffer as a single slice so that plain and vectored writes share one call
    // numbering and one log.
    io::Result<usize> write(std::span<const u8> buf) override {
        io::IoSlice one(buf);
        return take(std::span<const io::IoSlice>(&one, 1));
    }
    io::Result<usize> write_vectored(std::span<const io::IoSlice> bufs) override {
        if (!vectored) return io::Write::write_vectored(bufs);
        return take(bufs);
    }
    bool is_write_vectored() const override { return vectored; }
    io::Result<Unit> flush() override {
        ++flushes;
        return Ok();
    }

private:
    io::Result<usize> take(std::span<const io::IoSlice> bufs) {
        // The index is the number of earlier calls, so the first is 0. The call is logged before
        // the panic and failure checks, so failed calls use up an index too, and an accept entry
        // at the same index is then skipped.
        usize i = calls.size();
        std::string given;
        for (const auto& b : bufs) given += text(b.as_slice());
        calls.push_back(given);
        if (i == panic_at) KELP_PANIC("writer panicked");
        for (auto [at, kind] : fails)
            if (at == i) return Err(io::Error(kind));
        // Capped at the bytes given, so an accept entry may be larger than the call without
        // overclaiming.
        usize n = i < accept.size() ? std::min(accept[i], given.size()) : given.size();
        out += given.substr(0, n);
        return Ok(n);
    }
};

using Calls = std::vector<std::string>;

TEST(BufReader, LargeReadsBypassAnEmptyBuffer) {
    ScriptedReader r({data("0123456789abcdef")});
    BufReader<ScriptedReader&> br(8, r);
    u8 out[8];
    EXPECT_EQ(br.read(out).unwrap(), 8u);  // straight into `out`
    EXPECT_TRUE(br.buffer().empty());
    // Seven is less than the capacity of 8, so the reader fills the internal buffer with
    // "89abcdef" and 'f' stays behind for the next read.
    EXPECT_EQ(br.read(std::span<u8>(out, 7)).unwrap(), 7u);  // fills its own buffer first
    EXPECT_EQ(text(std::span<const u8>(out, 7)), "89abcde");
    EXPECT_EQ(text(br.buffer()), "f");
    EXPECT_EQ(r.offered, (std::vector<usize>{8, 8}));
    EXPECT_EQ(br.read(out).unwrap(), 1u);  // what is buffered comes first, without a read
    EXPECT_EQ(out[0], 'f');
    EXPECT_EQ(r.offered.size(), 2u);
}

TEST(BufReader, FillConsumeAndErrors) {
    ScriptedReader r({data("abc"), fail(ErrorKind::BrokenPipe), data("de")});
    BufReader<ScriptedReader&> br(16, r);
    EXPECT_EQ(text(br.fill_buf().unwrap()), "abc");
    br.consume(1);
    EXPECT_EQ(text(br.fill_buf().unwrap()), "bc");  // no read while bytes are buffered
    br.consume(100);                                // stops at the buffered end
    EXPECT_TRUE(br.buffer().empty());
    // The error uses up one step of the script and leaves the buffer empty but usable: the next
    // fill goes on to "de".
    auto e = br.fill_buf();
    ASSERT_TRUE(e.is_err());
    EXPECT_EQ(e.error().kind(), ErrorKind::BrokenPipe);
    EXPECT_EQ(text(br.fill_buf().unwrap()), "de");
    br.consume(2);
    EXPECT_TRUE(br.fill_buf().unwrap().empty());  // end of stream
}

TEST(BufReader, ReadExactServesFromTheBufferOrLoops) {
    ScriptedReader r({data("abcd"), data("efgh"), fail(ErrorKind::Interrupted), data("ij")});
    BufReader<ScriptedReader&> br(4, r);
    u8 one;
    ASSERT_TRUE(br.read_exact(std::span<u8>(&one, 1)).is_ok());
    u8 three[3];
    ASSERT_TRUE(br.read_exact(three).is_ok());  // all buffered: no further read
    EXPECT_EQ(text(three), "bcd");
    EXPECT_EQ(r.offered.size(), 1u);
    u8 six[6];
    // The first four bytes emptied the buffer, so these six come from "efgh", the interruption and
    // then "ij".
    ASSERT_TRUE(br.read_exact(six).is_ok());  // the loop, retrying Interrupted
    EXPECT_EQ(text(six), "efghij");
    // The script has run out, so the reader reports end of stream before six bytes are there.
    auto e = br.read_exact(six);
    ASSERT_TRUE(e.is_err());
    EXPECT_EQ(e.error().kind(), ErrorKind::UnexpectedEof);
}

TEST(BufReader, VectoredReadsSpreadTheBuffer) {
    ScriptedReader r({data("abcdefg"), data("0123456789")});
    BufReader<ScriptedReader&> br(8, r);
    u8 a[2], b[3], c[8];
    io::IoSliceMut slices[] = {io::IoSliceMut(a), io::IoSliceMut(b)};
    EXPECT_EQ(br.read_vectored(slices).unwrap(), 5u);
    EXPECT_EQ(text(a) + text(b), "abcde");
    io::IoSliceMut more[] = {io::IoSliceMut(b), io::IoSliceMut(a)};
    // The slices have room for five, but only "fg" is left of the seven bytes; the call returns
    // short instead of reading more.
    EXPECT_EQ(br.read_vectored(more).unwrap(), 2u);  // only what is buffered
    io::IoSliceMut big[] = {io::IoSliceMut(c), io::IoSliceMut(a)};
    // 10 >= 8 with nothing buffered: the reader's own vectored read (which fills the first slice).
    EXPECT_EQ(br.read_vectored(big).unwrap(), 8u);
    EXPECT_EQ(text(c), "01234567");
    EXPECT_EQ(r.offered, (std::vector<usize>{8, 8}));
}

TEST(BufReader, ProvidedLineReadingAndZeroing) {
    ScriptedReader r({data("one\ntw"), data("o\nthree")});
    r.zero_check = true;
    BufReader<ScriptedReader&> br(64, r);
    String line;
    EXPECT_EQ(br.read_line(line).unwrap(), 4u);
    EXPECT_TRUE(r.all_zero);  // the reader asks for zeroed buffers: the first one it sees is
    // "two" is split over two reads, so this line is joined across a refill. Each call appends to
    // the string and returns only its own count; the last, "three", ends at the end of stream
    // without a line feed.
    EXPECT_EQ(br.read_line(line).unwrap(), 4u);
    EXPECT_EQ(br.read_line(line).unwrap(), 5u);
    EXPECT_EQ(line, str("one\ntwo\nthree"));
    EXPECT_EQ(KELP_FORMAT("{:?}", BufReader<io::Empty>(io::empty())), str("BufReader { reader: Empty { .. }, buffer: 0/8192 }"));
}

// Reports one byte more than the buffer it is given.
struct Overclaiming : io::Read {
    io::Result<usize> read(std::span<u8> buf) override { return Ok(buf.size() + 1); }
};

TEST(BufReader, AReaderClaimingTooMuchPanics) {
    Overclaiming r;
    BufReader<Overclaiming&> br(8, r);
    // A claim of 8 + 1 bytes is checked against the 8-byte buffer, so the count cannot expose
    // bytes beyond it.
    EXPECT_PANIC((void)br.fill_buf(), "range end index 9 out of range for slice of length 8");
    EXPECT_TRUE(br.buffer().empty());
}

TEST(BufWriter, BuffersSmallWritesAndPassesLargeOnes) {
    StepWriter w;
    BufWriter<StepWriter&> bw(4, w);
    EXPECT_EQ(bw.write(bytes("ab")).unwrap(), 2u);
    EXPECT_TRUE(w.calls.empty());
    EXPECT_EQ(bw.write(bytes("cde")).unwrap(), 3u);  // does not fit behind "ab": flush first
    EXPECT_EQ(w.calls, (Calls{"ab"}));
    EXPECT_EQ(text(bw.buffer()), "cde");
    EXPECT_EQ(bw.write(bytes("wxyz")).unwrap(), 4u);  // as large as the capacity: straight through
    EXPECT_EQ(w.calls, (Calls{"ab", "cde", "wxyz"}));
    EXPECT_TRUE(bw.buffer().empty());
    // Seven bytes exceed the capacity of 4 and go straight through, while the single "x" waits for
    // the flush.
    ASSERT_TRUE(bw.write_all(bytes("1234567")).is_ok());
    ASSERT_TRUE(bw.write_all(bytes("x")).is_ok());
    EXPECT_EQ(w.out, "abcdewxyz1234567");
    ASSERT_TRUE(bw.flush().is_ok());
    EXPECT_EQ(w.out, "abcdewxyz1234567x");
    // Emptying the buffer to make room is not a flush of the inner writer; only the explicit flush
    // above reached it.
    EXPECT_EQ(w.flushes, 1);
    EXPECT_EQ(bw.capacity(), 4u);
}

TEST(BufWriter, FlushKeepsWhatWasNotHandedOn) {
    // Declared before the BufWriter that refers to it, so it is destroyed later: the destructor of
    // bw still has "cde" to write to it.
    StepWriter w;
    // The first call takes "ab" and the second takes nothing, which ends the flush with WriteZero
    // instead of looping forever.
    w.accept = {2, 0};
    BufWriter<StepWriter&> bw(8, w);
    ASSERT_TRUE(bw.write_all(bytes("abcde")).is_ok());
    auto e = bw.flush();
    ASSERT_TRUE(e.is_err());
    EXPECT_EQ(e.error().kind(), ErrorKind::WriteZero);
    EXPECT_EQ(shown(e.error()), "failed to write the buffered data");
    EXPECT_EQ(w.out, "ab");
    EXPECT_EQ(text(bw.buffer()), "cde");
    EXPECT_EQ(w.flushes, 0);

    StepWriter v;
    v.fails = {{0, ErrorKind::Interrupted}, {2, ErrorKind::BrokenPipe}};
    // Entry 0 is not used, because call 0 fails first. Call 1 takes "x", and call 2 fails with
    // "yz" still to go.
    v.accept = {0, 1};
    BufWriter<StepWriter&> bv(8, v);
    ASSERT_TRUE(bv.write_all(bytes("xyz")).is_ok());
    auto f = bv.flush();  // Interrupted is retried; the pipe error is returned
    ASSERT_TRUE(f.is_err());
    EXPECT_EQ(f.error().kind(), ErrorKind::BrokenPipe);
    EXPECT_EQ(text(bv.buffer()), "yz");
}

TEST(BufWriter, VectoredWritesFollowTheSameRule) {
    StepWriter w;
    BufWriter<StepWriter&> bw(6, w);
    io::IoSlice small[] = {io::IoSlice(bytes("ab")), io::IoSlice(bytes("cd"))};
    EXPECT_EQ(bw.write_vectored(small).unwrap(), 4u);
    EXPECT_TRUE(w.calls.empty());
    io::IoSlice big[] = {io::IoSlice(bytes("0123")), io::IoSlice(bytes("45"))};
    // Six bytes in total equal the capacity, so the pending "abcd" is written first and both
    // slices then go through in one call.
    EXPECT_EQ(bw.write_vectored(big).unwrap(), 6u);
    EXPECT_EQ(w.calls, (Calls{"abcd", "012345"}));
    EXPECT_TRUE(bw.is_write_vectored());
}

TEST(BufWriter, DropFlushesAndIntoPartsDoesNot) {
    StepWriter w;
    {
        // The inner scope ends this object's life before the output is checked.
        BufWriter<StepWriter&> bw(w);
        ASSERT_TRUE(bw.write_all(bytes("kept")).is_ok());
    }
    EXPECT_EQ(w.out, "kept");

    StepWriter v;
    BufWriter<StepWriter&> bv(v);
    ASSERT_TRUE(bv.write_all(bytes("left")).is_ok());
    auto [inner, rest] = std::move(bv).into_parts();
    EXPECT_EQ(&inner, &v);
    EXPECT_EQ(text(std::move(rest).unwrap().as_slice()), "left");
    // Taking the parts has moved the writer out, so the emptied object panics on access. Its
    // destructor has nothing left to write either.
    EXPECT_PANIC((void)bv.get_ref(), "called `Option::unwrap()` on a `None` value");
    EXPECT_TRUE(v.calls.empty());
}

TEST(BufWriter, IntoInnerHandsBackTheWriterOnFailure) {
    StepWriter w;
    // Only call 0 fails, so the second attempt, made after the writer and its data have been
    // recovered, succeeds.
    w.fails = {{0, ErrorKind::BrokenPipe}};
    BufWriter<StepWriter&> bw(w);
    ASSERT_TRUE(bw.write_all(bytes("data")).is_ok());
    auto r = std::move(bw).into_inner();
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().error().kind(), ErrorKind::BrokenPipe);
    EXPECT_EQ(shown(r.error()), "broken pipe");
    // The unchecked unwrap relies on the is_err assertion above. The error carries the whole
    // BufWriter, with "data" still in its buffer.
    BufWriter<StepWriter&> again = std::move(r).unwrap_err_unchecked().into_inner();
    EXPECT_EQ(text(again.buffer()), "data");
    StepWriter& back = std::move(again).into_inner().unwrap();
    EXPECT_EQ(back.out, "data");
}

// After the inner writer panicked, the buffer is neither written again nor claimed to be intact.
TEST(BufWriter, AfterTheWriterPanicsTheBufferIsNotWrittenAgain) {
    StepWriter w;
    w.panic_at = 0;
    BufWriter<StepWriter&> bw(8, w);
    ASSERT_TRUE(bw.write_all(bytes("abc")).is_ok());
    EXPECT_PANIC((void)bw.flush(), "writer panicked");
    // The bytes are still handed out, but inside an error: the panic came in the middle of a
    // write, so some of them may already have reached the writer.
    auto [inner, rest] = std::move(bw).into_parts();
    ASSERT_TRUE(rest.is_err());
    EXPECT_EQ(shown(rest.error()),
              "BufWriter inner writer panicked, what data remains unwritten is not known");
    EXPECT_EQ(KELP_FORMAT("{:?}", rest.error()), str("WriterPanicked { buffer: 3/8 }"));
    EXPECT_EQ(text(std::move(rest).unwrap_err().into_inner().as_slice()), "abc");

    StepWriter v;
    v.panic_at = 0;
    {
        BufWriter<StepWriter&> bv(8, v);
        ASSERT_TRUE(bv.write_all(bytes("abc")).is_ok());
        EXPECT_PANIC((void)bv.flush(), "writer panicked");
    }
    EXPECT_EQ(v.calls.size(), 1u);  // the drop did not flush
}

TEST(BufWriter, WritingItsOwnBufferBackWorks) {
    StepWriter w;
    BufWriter<StepWriter&> bw(6, w);
    ASSERT_TRUE(bw.write_all(bytes("abcd")).is_ok());
    ASSERT_TRUE(bw.write_all(bw.buffer()).is_ok());  // does not fit: flushed while the view is in use
    // Four bytes are buffered again by now, and two more fill the capacity of 6 exactly, so
    // nothing is written until the flush.
    ASSERT_TRUE(bw.write_all(bw.buffer().first(2)).is_ok());
    ASSERT_TRUE(bw.flush().is_ok());
    EXPECT_EQ(w.out, "abcdabcdab");
}

TEST(BufWriter, AWriterClaimingTooMuchPanics) {
    struct Overclaiming : io::Write {
        io::Result<usize> write(std::span<const u8> buf) override { return Ok(buf.size() + 1); }
        io::Result<Unit> flush() override { return Ok(); }
    } w;
    BufWriter<decltype(w)&> bw(4, w);
    ASSERT_TRUE(bw.write_all(bytes("ab")).is_ok());
    EXPECT_PANIC((void)bw.flush(), "range end index 3 out of range for slice of length 2");
    EXPECT_EQ(text(bw.buffer()), "ab");  // kept, and not written again on drop
    BufWriter<decltype(w)&> direct(4, w);
    // Six bytes are over the capacity of 4 and bypass the buffer, so the claimed count of 7 is
    // checked against the caller's slice instead.
    EXPECT_PANIC((void)direct.write(bytes("abcdef")), "range end index 7 out of range for slice of length 6");
}

// A writer that owns values whose drop may panic: whichever drop panics, the buffer and the
// writer are released exactly once.
struct BombWriter : io::Write {
    // Each write adds one bomb, so a writer that has been used has values to drop.
    Vec<kelp_test::DropBomb> bombs;
    io::Result<usize> write(std::span<const u8> buf) override {
        bombs.push(kelp_test::DropBomb(static_cast<int>(buf.size())));
        return Ok(buf.size());
    }
    io::Result<Unit> flush() override { return Ok(); }
};

TEST(BufWriter, PanicSafeWithPanickingDrops) {
    EXPECT_TRUE(kelp_test::every_drop_panic([] {
        BufWriter<BombWriter> bw(4, BombWriter{});
        (void)bw.write_all(bytes("ab"));
        (void)bw.write_all(bytes("abcdef"));
        (void)bw.write_all(bytes("x"));
        BufWriter<BombWriter> other(2, BombWriter{});
        (void)other.write_all(bytes("y"));
        // At this point bw has written "ab" and "abcdef", so it owns two bombs and still holds
        // "x", while other holds an unwritten "y". The assignment therefore has to replace a used
        // writer and pending bytes with another pair.
        bw = std::move(other);
    }));
}

TEST(LineWriter, CompleteLinesGoStraightThrough) {
    StepWriter w;
    LineWriter<StepWriter&> lw(w);
    EXPECT_EQ(lw.capacity(), 1024u);
    EXPECT_EQ(lw.write(bytes("abc")).unwrap(), 3u);
    EXPECT_TRUE(w.calls.empty());
    // The text is split after its last line feed: "abc" is written first, then "def\n" in a call
    // of its own, and "ghi" is buffered.
    EXPECT_EQ(lw.write(bytes("def\nghi")).unwrap(), 7u);
    EXPECT_EQ(w.calls, (Calls{"abc", "def\n"}));
    EXPECT_EQ(lw.write(bytes("x")).unwrap(), 1u);  // no line feed: joins "ghi" without a flush
    EXPECT_EQ(text(lw.buffer()), "ghix");
    EXPECT_EQ(w.calls.size(), 2u);
}

TEST(LineWriter, PartialWritesOfLines) {
    {
        // A partial write leaves the rest of the lines buffered, ending in a line feed; that
        // line is finished before text without a line feed is added.
        StepWriter w;
        w.accept = {3};
        LineWriter<StepWriter&> lw(w);
        // The writer takes only "ab\n", yet the result is 6, because the remaining "cd\n" counts
        // as accepted once it is buffered.
        EXPECT_EQ(lw.write(bytes("ab\ncd\n")).unwrap(), 6u);
        EXPECT_EQ(text(lw.buffer()), "cd\n");
        EXPECT_EQ(lw.write(bytes("x")).unwrap(), 1u);
        EXPECT_EQ(w.calls, (Calls{"ab\ncd\n", "cd\n"}));
        EXPECT_EQ(text(lw.buffer()), "x");
    }
    {
        // The rest of the lines (8 bytes) is longer than the buffer (4): its first 4 bytes are
        // cut after their last line feed.
        StepWriter w;
        w.accept = {1};
        LineWriter<StepWriter&> lw(4, w);
        // Of "a\nbcdefg\n" the writer takes "a". The next four bytes are "\nbcd", cut back to
        // "\n", so one byte written and one buffered make 2. The caller has to offer the rest
        // again.
        EXPECT_EQ(lw.write(bytes("a\nbcdefg\nh")).unwrap(), 2u);
        EXPECT_EQ(text(lw.buffer()), "\n");
    }
    {
        // A writer that takes none of the lines: Ok(0) here, WriteZero for write_all's loop
        // over the default implementation.
        StepWriter w;
        w.accept = {0, 0};
        LineWriter<StepWriter&> lw(w);
        // With the line refused, "b" must not be buffered either, or it would overtake the line
        // when the caller tries again.
        EXPECT_EQ(lw.write(bytes("a\nb")).unwrap(), 0u);
        EXPECT_TRUE(lw.buffer().empty());
    }
}

TEST(LineWriter, VectoredWrites) {
    io::IoSlice slices[] = {io::IoSlice(bytes("ab")), io::IoSlice(bytes("c\nd")), io::IoSlice(bytes("ef"))};
    {
        StepWriter w;
        LineWriter<StepWriter&> lw(w);
        EXPECT_EQ(lw.write_vectored(slices).unwrap(), 7u);
        // The split falls between slices, not at the line feed: the last slice containing one goes
        // through whole, so "d" is written too and only "ef" is buffered.
        EXPECT_EQ(w.calls, (Calls{"abc\nd"}));
        EXPECT_EQ(text(lw.buffer()), "ef");
    }
    {
        StepWriter w;
        w.accept = {3};
        LineWriter<StepWriter&> lw(w);
        // Only 3 of the 5 bytes before "ef" were taken, so "ef" is not buffered; doing so would
        // put it ahead of "\nd".
        EXPECT_EQ(lw.write_vectored(slices).unwrap(), 3u);
        EXPECT_TRUE(lw.buffer().empty());
    }
    {
        StepWriter w;  // no vectored writes: the first non-empty slice alone
        w.vectored = false;
        LineWriter<StepWriter&> lw(w);
        // The slice "ab" has no line feed, so its two bytes are only buffered and the caller has
        // to offer the other slices again.
        EXPECT_EQ(lw.write_vectored(slices).unwrap(), 2u);
        EXPECT_EQ(text(lw.buffer()), "ab");
    }
    {
        StepWriter w;
        LineWriter<StepWriter&> lw(w);
        io::IoSlice plain[] = {io::IoSlice(bytes("xy")), io::IoSlice(bytes("z"))};
        EXPECT_EQ(lw.write_vectored(plain).unwrap(), 3u);
        EXPECT_TRUE(w.calls.empty());
    }
}

TEST(LineWriter, WriteAllMergesBufferedAndNewLines) {
    StepWriter w;
    LineWriter<StepWriter&> lw(w);
    ASSERT_TRUE(lw.write_all(bytes("abc")).is_ok());
    ASSERT_TRUE(lw.write_all(bytes("d\ne")).is_ok());
    // Unlike the single write above, which made two calls, write_all adds "d\n" to the buffered
    // "abc" and sends one piece. The "e" after the line feed waits for the next line.
    EXPECT_EQ(w.calls, (Calls{"abcd\n"}));
    ASSERT_TRUE(lw.write_all(bytes("f\n")).is_ok());
    EXPECT_EQ(w.calls, (Calls{"abcd\n", "ef\n"}));
    ASSERT_TRUE(lw.write_all(bytes("g\nh\n")).is_ok());  // nothing buffered: straight through
    EXPECT_EQ(w.calls, (Calls{"abcd\n", "ef\n", "g\nh\n"}));
    EXPECT_TRUE(lw.buffer().empty());

    StepWriter z;
    z.accept = {0};
    LineWriter<StepWriter&> lz(z);
    // Where a single write may report Ok(0), write_all has to turn a writer that takes nothing
    // into an error, since it promises to write everything.
    auto e = lz.write_all(bytes("a\n"));
    ASSERT_TRUE(e.is_err());
    EXPECT_EQ(e.error().kind(), ErrorKind::WriteZero);
}

// Writes to a descriptor with write(2).
struct FdWriter : io::Write {
    // Borrowed, not owned: there is no destructor to close it, so the test closes both ends
    // itself.
    int fd;
    explicit FdWriter(int fd) : fd(fd) {}
    io::Result<usize> write(std::span<const u8> buf) override {
        // The kernel may take fewer bytes than offered; the count is passed on and the caller
        // deals with the rest.
        ssize_t n = ::write(fd, buf.data(), buf.size());
        if (n < 0) return Err(io::Error::last_os_error());
        return Ok(static_cast<usize>(n));
    }
    io::Result<Unit> flush() override { return Ok(); }
};

// Reads until end of file or an error. On an empty non-blocking pipe read returns -1, which ends
// the loop; a blocking pipe would hang here while its write end is open.
std::string drain(int fd) {
    std::string got;
    char buf[256];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<usize>(n));
    return got;
}

TEST(LineWriter, OverAPipeEachLineArrivesWhenComplete) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    {
        LineWriter<FdWriter> lw(FdWriter{fds[1]});
        ASSERT_TRUE(KELP_WRITE(lw, "x = {}", 42).is_ok());
        EXPECT_EQ(drain(fds[0]), "");
        // The line feed completes the line begun by the previous call, so both parts arrive
        // together and "next" stays buffered.
        ASSERT_TRUE(KELP_WRITE(lw, "; y = {}\nnext", 7).is_ok());
        EXPECT_EQ(drain(fds[0]), "x = 42; y = 7\n");
        ASSERT_TRUE(lw.write_all(bytes(" line\n")).is_ok());
        EXPECT_EQ(drain(fds[0]), "next line\n");
        ASSERT_TRUE(lw.write_all(bytes("tail")).is_ok());
        EXPECT_EQ(drain(fds[0]), "");
    }
    // The write end is still open here, since destroying the LineWriter flushed it without closing
    // the descriptor.
    EXPECT_EQ(drain(fds[0]), "tail");  // flushed on drop
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
