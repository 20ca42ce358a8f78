/*
 * Exercises reading, writing, seeking and buffered reading with streams that split data, fail or
 * miscount at chosen calls. A scripted reader takes its data and failure steps in order; a
 * scripted writer has a limit per call and uses up one failure entry per call, so an error can be
 * placed exactly between two pieces. The checks then compare the returned count or error with the
 * bytes that got through, and in places with the calls made. Slices and cursors only view the
 * vectors and literals they are built from, so those must outlive them.
 */
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

#include "std/src/io/io.h"
#include "support/io_scripted.h"
#include "support/support.h"

using namespace kelp::prelude;
namespace io = kelp::std::io;
using io::ErrorKind;
using kelp_test::data;
using kelp_test::fail;
using kelp_test::ScriptedBufReader;
using kelp_test::ScriptedReader;
using kelp_test::ScriptedWriter;

namespace {

std::string text(const Vec<u8>& v) { return std::string(v.begin(), v.end()); }
// The length comes from strlen, so the view leaves out the terminator and would stop at an
// embedded zero byte.
std::span<const u8> bytes(const char* s) { return {reinterpret_cast<const u8*>(s), std::strlen(s)}; }
Vec<u8> vec(const char* s) { return Vec<u8>::from(bytes(s)); }
std::string message(const io::Error& e) { return std::string(e.description().view()); }

TEST(ReadToEnd, EmptyStreamLeavesTheVectorAlone) {
    ScriptedReader r({});
    Vec<u8> v = vec("keep");
    EXPECT_EQ(r.read_to_end(v).unwrap(), 0u);
    EXPECT_EQ(text(v), "keep");
}

TEST(ReadToEnd, RetriesInterruptedAndKeepsBytesBeforeAnError) {
    // The interruption is swallowed and reading goes on, the broken pipe ends it, and the last
    // step exists to show that nothing is read after the error.
    ScriptedReader r({data("0123"), fail(ErrorKind::Interrupted), data("456789"), fail(ErrorKind::BrokenPipe),
                      data("never")});
    Vec<u8> v = vec(">");
    auto res = r.read_to_end(v);
    ASSERT_TRUE(res.is_err());
    EXPECT_EQ(res.error().kind(), ErrorKind::BrokenPipe);
    // Bytes read before the error stay, behind the ones the vector already had; the count is lost,
    // but the data is not.
    EXPECT_EQ(text(v), ">0123456789");
}

// Reserving 32 bytes at a time on a doubling buffer: the offered room grows geometrically, and
// the reader's initializer decides whether that room is zeroed first.
TEST(ReadToEnd, GrowsGeometricallyAndZeroesOnlyWhenAsked) {
    std::string big(1000, 'x');
    ScriptedReader r({data(big)});
    r.zero_check = true;
    Vec<u8> v;
    EXPECT_EQ(r.read_to_end(v).unwrap(), 1000u);
    EXPECT_EQ(text(v), big);
    // The vector grows through 32, 64, 128, 256, 512 and 1024 bytes, and the reader is offered the
    // unused part each time. After 512 bytes, 488 more go into the 512 offered, which leaves 24
    // for the last call, the one that reports the end.
    EXPECT_EQ(r.offered, (std::vector<usize>{32, 32, 64, 128, 256, 512, 24}));
    EXPECT_TRUE(r.all_zero);

    ScriptedReader junk({data(std::string(8, 'y'))});
    // With this flag the reader asks for no zeroing, so it sees whatever the spare capacity held
    // before.
    junk.nop = true;
    Vec<u8> w;
    w.reserve(64);
    // Marks reserved memory beyond the vector's length, which stays 0. These marks are what the
    // reader must still find when it is offered the room.
    std::memset(w.data(), 0xAA, 64);
    junk.zero_check = true;
    EXPECT_EQ(junk.read_to_end(w).unwrap(), 8u);
    EXPECT_FALSE(junk.all_zero);
}

// Delivers `good` bytes, then reports one byte more than it was offered.
struct Overreporting : io::Read {
    explicit Overreporting(std::string good) : good(std::move(good)) {}
    io::Result<usize> read(std::span<u8> buf) override {
        // Honest reads come first, so that there are real bytes to keep or to roll back when the
        // false count arrives.
        if (!good.empty()) {
            usize n = std::min(buf.size(), good.size());
            std::copy_n(good.begin(), n, buf.begin());
            good.erase(0, n);
            return Ok(n);
        }
        return Ok(buf.size() + 1);
    }
    std::string good;
};

// The panic unwinds through the loops' guards: the vector keeps exactly the bytes read, and a
// string is cut back to its old, valid contents.
TEST(ReadToEnd, ReaderReportingMoreThanOfferedPanics) {
    Overreporting r("0123456789");
    Vec<u8> v = vec(">");
    EXPECT_PANIC((void)r.read_to_end(v), "assertion failed: n <= buf.len()");
    EXPECT_EQ(text(v), ">0123456789");

    // The data ends in the first half of a two-byte character. Those bytes are already in the
    // string's buffer when the panic strikes, so leaving them there would break its UTF-8 rule.
    Overreporting half("ok\xC3");
    String s = String::from("old");
    EXPECT_PANIC((void)half.read_to_string(s), "assertion failed: n <= buf.len()");
    EXPECT_EQ(s, str("old"));
}

TEST(ReadToString, InvalidUtf8RollsBack) {
    // 0x80 is a continuation byte with no lead byte before it, so the text is invalid. The valid
    // "fo" ahead of it is rolled back too.
    ScriptedReader r({data("fo\x80")});
    String s = String::from("old");
    auto res = r.read_to_string(s);
    ASSERT_TRUE(res.is_err());
    EXPECT_EQ(res.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(message(res.error()), "stream did not contain valid UTF-8");
    EXPECT_EQ(s, str("old"));
}

TEST(ReadToString, ValidTextIsAppended) {
    // The two bytes of one character arrive in separate reads, so validity has to be judged on the
    // joined data and not per read.
    ScriptedReader r({data("h\xC3"), data("\xA9llo")});
    String s = String::from(">");
    // The count is in bytes, not characters: five characters, one of them two bytes long. The ">"
    // that was there before is not included.
    EXPECT_EQ(r.read_to_string(s).unwrap(), 6u);
    EXPECT_EQ(s, str(">héllo"));
}

TEST(ReadToString, ReadErrorWinsAndValidBytesStay) {
    ScriptedReader ok({data("ab"), fail(ErrorKind::TimedOut)});
    String s;
    auto res = ok.read_to_string(s);
    // The caller sees the read error, and the text that came before it is kept because it is valid
    // on its own.
    EXPECT_EQ(res.error().kind(), ErrorKind::TimedOut);
    EXPECT_EQ(s, str("ab"));

    // Invalid bytes before an error: the string is cut back, and the read error is reported.
    ScriptedReader bad({data("a\xFF"), fail(ErrorKind::TimedOut)});
    String t = String::from("x");
    res = bad.read_to_string(t);
    EXPECT_EQ(res.error().kind(), ErrorKind::TimedOut);
    EXPECT_EQ(t, str("x"));
}

TEST(ReadExact, ShortStreamIsUnexpectedEofWithBytesKept) {
    // Three bytes arrive for a buffer of four, with an interruption between them that must be
    // retried and not reported.
    ScriptedReader r({data("a"), fail(ErrorKind::Interrupted), data("bc")});
    u8 buf[4] = {0, 0, 0, 0};
    auto res = r.read_exact(buf);
    ASSERT_TRUE(res.is_err());
    EXPECT_EQ(res.error().kind(), ErrorKind::UnexpectedEof);
    EXPECT_EQ(message(res.error()), "failed to fill whole buffer");
    // The first three bytes are compared; the fourth was not filled, and a caller cannot tell from
    // the error how many were.
    EXPECT_EQ(std::string(buf, buf + 3), "abc");

    // The failure after "yz" must not be reached: once the four bytes are there, no further read
    // may be made.
    ScriptedReader full({data("wx"), data("yz"), fail(ErrorKind::Other)});
    EXPECT_TRUE(full.read_exact(buf).is_ok());
    EXPECT_EQ(std::string(buf, buf + 4), "wxyz");

    ScriptedReader broken({data("w"), fail(ErrorKind::ConnectionReset)});
    EXPECT_EQ(broken.read_exact(buf).error().kind(), ErrorKind::ConnectionReset);
}

TEST(WriteAll, LoopsRetriesAndReportsWriteZero) {
    ScriptedWriter w(2);
    w.failures = {std::nullopt, ErrorKind::Interrupted};
    EXPECT_TRUE(w.write_all(bytes("hello")).is_ok());
    EXPECT_EQ(w.out, "hello");
    // Two bytes go through per call: "he", then the interrupted call, then "ll" and "o", which
    // makes four.
    EXPECT_EQ(w.calls.size(), 4u);

    // A writer that accepts zero bytes would keep the loop going for ever, so write_all turns that
    // answer into an error.
    ScriptedWriter zero(0);
    auto res = zero.write_all(bytes("x"));
    EXPECT_EQ(res.error().kind(), ErrorKind::WriteZero);
    EXPECT_EQ(message(res.error()), "failed to write whole buffer");
    // With nothing to write the writer is not called, so even this one succeeds and the call count
    // below stays at 1.
    EXPECT_TRUE(zero.write_all({}).is_ok());
    EXPECT_EQ(zero.calls.size(), 1u);

    ScriptedWriter broken;
    broken.failures = {ErrorKind::BrokenPipe};
    EXPECT_EQ(broken.write_all(bytes("x")).error().kind(), ErrorKind::BrokenPipe);
}

TEST(WriteAllVectored, EmptySlicesWriteNothing) {
    ScriptedWriter w;
    io::IoSlice slices[3] = {io::IoSlice(bytes("")), io::IoSlice(bytes("")), io::IoSlice(bytes(""))};
    EXPECT_TRUE(w.write_all_vectored(slices).is_ok());
    // Empty slices have to be dropped before the first call. Otherwise a correct answer of 0 bytes
    // would look like a writer that makes no progress.
    EXPECT_TRUE(w.calls.empty());
}

TEST(WriteAllVectored, AdvancesPastPartialWrites) {
    // The first call takes five bytes, "abc" and "de", so the array must be advanced past the
    // empty slice and into the last one. The interrupted call then sees "fg", and so does its
    // retry.
    ScriptedWriter w(5);
    w.failures = {std::nullopt, ErrorKind::Interrupted};
    io::IoSlice slices[3] = {io::IoSlice(bytes("abc")), io::IoSlice(bytes("")), io::IoSlice(bytes("defg"))};
    EXPECT_TRUE(w.write_all_vectored(slices).is_ok());
    EXPECT_EQ(w.out, "abcdefg");
    using V = std::vector<std::string>;
    EXPECT_EQ(w.calls, (std::vector<V>{V{"abc", "", "defg"}, V{"fg"}, V{"fg"}}));

    ScriptedWriter zero(0);
    io::IoSlice one[1] = {io::IoSlice(bytes("x"))};
    EXPECT_EQ(zero.write_all_vectored(one).error().kind(), ErrorKind::WriteZero);
}

TEST(IoSlice, AdvanceDropsConsumedSlices) {
    struct Case {
        usize n;
        std::vector<std::string> left;
    } cases[] = {
        {0, {"ab", "", "cde"}}, {1, {"b", "", "cde"}}, {2, {"cde"}}, {4, {"e"}}, {5, {}},
    };
    // Advancing by 2 uses up "ab" and drops the empty slice after it as well, while advancing by 1
    // leaves that slice in place. Advancing by 5, the whole length, leaves nothing.
    for (const Case& c : cases) {
        // Built anew for each case, because advancing changes the slices in place as well as
        // returning the part that is left.
        io::IoSlice s[3] = {io::IoSlice(bytes("ab")), io::IoSlice(bytes("")), io::IoSlice(bytes("cde"))};
        std::vector<std::string> left;
        for (const io::IoSlice& x : io::IoSlice::advance(s, c.n)) left.push_back(kelp_test::text(x.as_slice()));
        EXPECT_EQ(left, c.left) << "n = " << c.n;
    }
    io::IoSlice lead[2] = {io::IoSlice(bytes("")), io::IoSlice(bytes("z"))};
    // Even an advance by 0 strips empty slices from the front, which write_all_vectored can use to
    // skip them.
    EXPECT_EQ(io::IoSlice::advance(lead, 0).size(), 1u);
}

// A program linked only against the shared library can advance slices.
TEST(IoSlice, AdvanceIsExportedToPrograms) {
    // Running the program is the test: if the function were not exported, the program could not be
    // linked or started and would not exit with 0.
    kelp_test::ChildResult r = kelp_test::run_program("io_slices");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "[de]\n[e]\n1 z\nclock ok\n");
}

TEST(IoSlice, AdvancingTooFarPanics) {
    io::IoSlice s(bytes("ab"));
    EXPECT_PANIC(s.advance(3), "advancing IoSlice beyond its length");
    io::IoSlice two[2] = {io::IoSlice(bytes("ab")), io::IoSlice(bytes("c"))};
    // The two slices hold 3 bytes together, so 4 is one too many; going exactly to the end would
    // be allowed.
    EXPECT_PANIC((void)io::IoSlice::advance(two, 4), "advancing io slices beyond their length");
}

// Slices may view the same bytes many times, so their lengths can add up past usize's maximum:
// a writer taking them all reports that maximum (a partial write) and write_all_vectored goes on
// with the rest. None of these writers reads the bytes.
TEST(IoSlice, LengthsAddingUpPastTheMaximumSaturate) {
    static const u8 byte = 0;
    const usize max = ~usize{0};
    // Claims 2^63 bytes although a single one exists, so a slice made here must not be read
    // through, copied or printed.
    auto huge = [] { return io::IoSlice(std::span<const u8>(&byte, usize{1} << 63)); };
    // Refills the array before each use, since advancing leaves the slices changed.
    auto fresh = [&](io::IoSlice (&s)[3]) { s[0] = huge(), s[1] = io::IoSlice(bytes("ab")), s[2] = huge(); };
    io::IoSlice s[3];
    fresh(s);
    // The true sum is 2^63 + 2 + 2^63, or 2^64 + 2. Plain addition would wrap round to 2, which
    // the saturating sum prevents.
    EXPECT_EQ(io::IoSlice::total_len(s), max);
    EXPECT_EQ(io::sink().write_vectored(s).unwrap(), max);

    std::span<io::IoSlice> rest = io::IoSlice::advance(s, max);
    ASSERT_EQ(rest.size(), 1u);
    // Of 2^64 + 2 bytes, 2^64 - 1 have been passed, so 3 are left, and they lie in the last slice.
    EXPECT_EQ(rest[0].len(), 3u);

    fresh(s);
    io::Sink sink;
    EXPECT_TRUE(sink.write_all_vectored(s).is_ok());
}

// A writer that reports more bytes than it was offered would otherwise make the loop skip data
// and report success.
TEST(WriteAllVectored, AWriterClaimingTooManyBytesPanics) {
    // Overrides both write paths with a count that is one too high, so that each of the two loops
    // meets the false claim.
    struct Liar final : io::Write {
        io::Result<usize> write(::std::span<const u8> buf) override { return Ok(buf.size() + 1); }
        io::Result<usize> write_vectored(::std::span<const io::IoSlice> bufs) override {
            usize n = 0;
            for (const io::IoSlice& b : bufs) n += b.len();
            return Ok(n + 1);
        }
        io::Result<Unit> flush() override { return Ok(); }
    } liar;
    io::IoSlice slices[2] = {io::IoSlice(bytes("ab")), io::IoSlice(bytes("c"))};
    EXPECT_PANIC((void)liar.write_all_vectored(slices), "advancing io slices beyond their length");
    // The claim of 3 for 2 bytes is used to cut the buffer, and the range check on that cut raises
    // the panic.
    EXPECT_PANIC((void)liar.write_all(bytes("ab")), "range start index 3 out of range for slice of length 2");
}

// The slices go to the kernel unchanged.
TEST(IoSlice, LayoutIsIovec) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    io::IoSlice out[2] = {io::IoSlice(bytes("ab")), io::IoSlice(bytes("cd"))};
    // The cast depends on an IoSlice having the same layout as an iovec. Four bytes fit easily
    // into an empty pipe, so the call cannot block although nobody is reading yet.
    ASSERT_EQ(::writev(fds[1], reinterpret_cast<const iovec*>(out), 2), 4);
    // The split into 3 and 1 differs from the 2 and 2 that were written, so both lengths have to
    // be right for the text to come back whole.
    u8 a[3], b[1];
    io::IoSliceMut in[2] = {io::IoSliceMut(a), io::IoSliceMut(b)};
    ASSERT_EQ(::readv(fds[0], reinterpret_cast<const iovec*>(in), 2), 4);
    EXPECT_EQ(std::string(a, a + 3) + char(b[0]), "abcd");
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(DefaultVectored, UseTheFirstNonEmptySlice) {
    ScriptedReader r({data("hello")});
    u8 a[1], b[3];
    io::IoSliceMut in[3] = {io::IoSliceMut(std::span<u8>()), io::IoSliceMut(b), io::IoSliceMut(a)};
    // The empty first slice is skipped and b gets its three bytes. Reading stops there although
    // two more bytes and room in a are available; a short count is allowed.
    EXPECT_EQ(r.read_vectored(in).unwrap(), 3u);
    EXPECT_EQ(std::string(b, b + 3), "hel");

    // Implements just the two required calls, so write_vectored and is_write_vectored come from
    // the interface's defaults.
    struct Plain : io::Write {
        io::Result<usize> write(std::span<const u8> buf) override {
            got = kelp_test::text(buf);
            return Ok(buf.size());
        }
        io::Result<Unit> flush() override { return Ok(); }
        std::string got;
    } w;
    io::IoSlice out[2] = {io::IoSlice(bytes("")), io::IoSlice(bytes("xy"))};
    EXPECT_EQ(w.write_vectored(out).unwrap(), 2u);
    EXPECT_EQ(w.got, "xy");
    EXPECT_FALSE(w.is_write_vectored());
}

TEST(ReadUntil, GathersAcrossFillsAndRetries) {
    // The first delimiter lies in the middle of a piece, so "de" has to stay buffered for the next
    // call. The second one arrives in a piece of its own.
    ScriptedBufReader r({data("ab"), fail(ErrorKind::Interrupted), data("c;de"), data(";"), data("f")});
    Vec<u8> v;
    EXPECT_EQ(r.read_until(';', v).unwrap(), 4u);
    EXPECT_EQ(text(v), "abc;");
    // The count covers this call alone, "de;", while the vector keeps growing because read_until
    // appends.
    EXPECT_EQ(r.read_until(';', v).unwrap(), 3u);
    EXPECT_EQ(text(v), "abc;de;");
    // The stream ends without a delimiter, so the rest is returned as it is; the 0 on the next
    // line is what marks the end.
    EXPECT_EQ(r.read_until(';', v).unwrap(), 1u);
    EXPECT_EQ(r.read_until(';', v).unwrap(), 0u);
    EXPECT_EQ(text(v), "abc;de;f");

    ScriptedBufReader broken({data("ab"), fail(ErrorKind::NotConnected)});
    Vec<u8> w;
    EXPECT_EQ(broken.read_until(';', w).error().kind(), ErrorKind::NotConnected);
    // Bytes gathered before an error have already been taken from the reader, so they are left in
    // the vector.
    EXPECT_EQ(text(w), "ab");
}

TEST(ReadLine, ReadsLineByLine) {
    io::Cursor<std::span<const u8>> c(bytes("ab\ncd"));
    String s;
    // The newline is counted and kept. That makes an empty line return 1, so that 0 can mean the
    // end of the stream.
    EXPECT_EQ(c.read_line(s).unwrap(), 3u);
    EXPECT_EQ(s, str("ab\n"));
    // read_line appends, so the string is cleared between calls to look at one line at a time.
    s.clear();
    EXPECT_EQ(c.read_line(s).unwrap(), 2u);
    EXPECT_EQ(s, str("cd"));
    s.clear();
    EXPECT_EQ(c.read_line(s).unwrap(), 0u);
    EXPECT_EQ(s, str(""));

    io::Cursor<std::span<const u8>> bad(bytes("ok\xC3\n"));
    String t = String::from("x");
    // The invalid line is cut off again and the string keeps its old text, as with read_to_string.
    EXPECT_EQ(bad.read_line(t).error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(t, str("x"));
}

TEST(Cursor, WritesZeroFillOverwriteAndAppend) {
    io::Cursor<Vec<u8>> c{Vec<u8>()};
    // A position beyond the end is accepted as it is. The gap is filled with zeros at the next
    // write, so position 5 gives five zeros before "ab".
    c.set_position(5);
    EXPECT_EQ(c.write(bytes("ab")).unwrap(), 2u);
    EXPECT_EQ(text(c.get_ref()), std::string(5, '\0') + "ab");
    EXPECT_EQ(c.position(), 7u);

    Vec<u8> v = vec("xyz");
    io::Cursor<Vec<u8>&> b(v);
    b.set_position(1);
    // Starting at index 1, "AB" replaces "yz" and "CD" extends the vector, all in a single write.
    EXPECT_EQ(b.write(bytes("ABCD")).unwrap(), 4u);
    EXPECT_EQ(text(v), "xABCD");
    EXPECT_EQ(b.position(), 5u);

    b.set_position(0);
    io::IoSlice parts[2] = {io::IoSlice(bytes("12")), io::IoSlice(bytes("3"))};
    EXPECT_EQ(b.write_vectored(parts).unwrap(), 3u);
    // The two parts cover the first three bytes; the rest of the longer vector is left alone and
    // not cut off.
    EXPECT_EQ(text(v), "123CD");
    EXPECT_EQ(std::move(c).into_inner().len(), 7u);
}

// Writing a cursor's (or a vector writer's) own bytes back into it: the bytes written are the
// ones viewed at the call, even when the write moves or overwrites them.
TEST(Cursor, WritesOfItsOwnBytesSeeThemAsTheyWereAtTheCall) {
    struct Case {
        const char* start;
        u64 pos;
        usize from, to;  // the written view: start[from..to]
        std::string after;
    } cases[] = {
        {"xyz", 1, 0, 3, "xxyz"},
        {"xyz", 0, 1, 3, "yzz"},
        {"abcd", 2, 0, 4, "ababcd"},
        {"ab", 5, 0, 2, std::string("ab\0\0\0ab", 7)},
    };
    // In the first case a simple forward copy would read bytes it had just overwritten and give
    // "xxxx" where "xxyz" is expected.
    for (const Case& c : cases) {
        Vec<u8> v = vec(c.start);
        io::Cursor<Vec<u8>&> cur(v);
        cur.set_position(c.pos);
        // This view points into the vector, and the write may move the vector's storage. After the
        // write nothing but its length may be used.
        std::span<const u8> own = v.as_slice().subspan(c.from, c.to - c.from);
        EXPECT_EQ(cur.write(own).unwrap(), own.size());
        EXPECT_EQ(text(v), c.after) << c.start << " at " << c.pos;
        EXPECT_EQ(cur.position(), c.pos + (c.to - c.from));
    }

    Vec<u8> v = vec("abc");
    io::Cursor<Vec<u8>&> cur(v);
    cur.set_position(3);
    // The parts "ab" and "bc" overlap each other and view the vector being extended, so both must
    // be taken as they were before the first byte is added.
    io::IoSlice parts[2] = {io::IoSlice(v.as_slice().first(2)), io::IoSlice(v.as_slice().subspan(1))};
    EXPECT_EQ(cur.write_vectored(parts).unwrap(), 4u);
    EXPECT_EQ(text(v), "abcabbc");

    Vec<u8> w = vec("abc");
    io::VecWriter out(w);
    io::IoSlice again[2] = {io::IoSlice(w.as_slice().first(2)), io::IoSlice(w.as_slice().subspan(1))};
    EXPECT_EQ(out.write_vectored(again).unwrap(), 4u);
    EXPECT_EQ(text(w), "abcabbc");
}

TEST(Cursor, SeeksAndReads) {
    io::Cursor<std::span<const u8>> c(bytes("abcdef"));
    // Two back from the end of six bytes is position 4, which leaves "ef" for a buffer that could
    // take four.
    EXPECT_EQ(c.seek(io::SeekFrom::End(-2)).unwrap(), 4u);
    u8 buf[4];
    EXPECT_EQ(c.read(buf).unwrap(), 2u);
    EXPECT_EQ(std::string(buf, buf + 2), "ef");
    EXPECT_EQ(c.read(buf).unwrap(), 0u);
    // The reads left the position at 6, so five back gives 1.
    EXPECT_EQ(c.seek(io::SeekFrom::Current(-5)).unwrap(), 1u);
    EXPECT_EQ(c.stream_len().unwrap(), 6u);
    // Asking for the length must leave the position where it was.
    EXPECT_EQ(c.stream_position().unwrap(), 1u);
    auto neg = c.seek(io::SeekFrom::Current(-2));
    EXPECT_EQ(neg.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(message(neg.error()), "invalid seek to a negative or overflowing position");
    // The refused seek, from 1 to -1, must not move the cursor.
    EXPECT_EQ(c.position(), 1u);
    // Seeking past the end is allowed and is not cut to the length; a read there returns 0 bytes.
    EXPECT_EQ(c.seek(io::SeekFrom::Start(100)).unwrap(), 100u);
    EXPECT_EQ(c.read(buf).unwrap(), 0u);
    c.set_position(1);
    u8 x[2], y[4];
    io::IoSliceMut parts[2] = {io::IoSliceMut(x), io::IoSliceMut(y)};
    // Five bytes are left from position 1: two fill x and three go to y, whose last byte stays
    // unset and is therefore not compared.
    EXPECT_EQ(c.read_vectored(parts).unwrap(), 5u);
    EXPECT_EQ(std::string(x, x + 2) + std::string(y, y + 3), "bcdef");
    // From the largest position, one step forward would overflow, and this is refused in the same
    // way as a negative result.
    c.set_position(~u64{0});
    EXPECT_EQ(c.seek(io::SeekFrom::Current(1)).error().kind(), ErrorKind::InvalidInput);
}

TEST(TrivialStreams, EmptyRepeatSink) {
    io::Empty e = io::empty();
    u8 buf[5];
    EXPECT_EQ(e.read(buf).unwrap(), 0u);
    EXPECT_TRUE(e.fill_buf().unwrap().empty());
    // An empty stream has no position but 0, so a seek to before its start succeeds here, unlike
    // on a Cursor.
    EXPECT_EQ(e.seek(io::SeekFrom::End(-10)).unwrap(), 0u);
    EXPECT_EQ(e.stream_len().unwrap(), 0u);
    EXPECT_EQ(e.stream_position().unwrap(), 0u);

    io::Repeat r = io::repeat('z');
    EXPECT_EQ(r.read(buf).unwrap(), 5u);
    EXPECT_EQ(std::string(buf, buf + 5), "zzzzz");

    io::Sink s = io::sink();
    EXPECT_EQ(s.write(bytes("abc")).unwrap(), 3u);
    io::IoSlice parts[2] = {io::IoSlice(bytes("ab")), io::IoSlice(bytes("c"))};
    EXPECT_EQ(s.write_vectored(parts).unwrap(), 3u);
    EXPECT_TRUE(s.flush().is_ok());
}

TEST(VecWriter, AppendsEverything) {
    Vec<u8> v = vec(">");
    io::VecWriter w(v);
    EXPECT_EQ(w.write(bytes("ab")).unwrap(), 2u);
    // The empty slice in the middle must neither stop the gathering nor add to the count of 3.
    io::IoSlice parts[3] = {io::IoSlice(bytes("cd")), io::IoSlice(bytes("")), io::IoSlice(bytes("e"))};
    EXPECT_EQ(w.write_vectored(parts).unwrap(), 3u);
    EXPECT_TRUE(w.write_all(bytes("f")).is_ok());
    EXPECT_TRUE(w.flush().is_ok());
    EXPECT_EQ(text(v), ">abcdef");
}

TEST(Copy, MovesEverythingThroughRetries) {
    std::string big(20000, 'q');
    // The one different byte, far past the first buffer, would show up in the wrong place if a
    // chunk were lost, repeated or swapped.
    big[12345] = '!';
    ScriptedReader r({data("head"), fail(ErrorKind::Interrupted), data(big)});
    // A limit below the copy buffer's size makes one full read need several writes: 8192 bytes
    // take at least three.
    ScriptedWriter w(3000);
    w.failures = {std::nullopt, ErrorKind::Interrupted};
    EXPECT_EQ(io::copy(r, w).unwrap(), 20004u);
    EXPECT_EQ(w.out, "head" + big);
    // Each read is offered the whole buffer, so a short read such as "head" does not shrink the
    // room for the next one.
    for (usize n : r.offered) EXPECT_EQ(n, io::DEFAULT_BUF_SIZE);

    ScriptedReader r2({data("abc"), fail(ErrorKind::ConnectionAborted)});
    ScriptedWriter w2;
    EXPECT_EQ(io::copy(r2, w2).error().kind(), ErrorKind::ConnectionAborted);
    // What was read before the error has already been handed to the writer when the error is
    // returned.
    EXPECT_EQ(w2.out, "abc");

    ScriptedReader r3({data("abc")});
    ScriptedWriter w3;
    w3.failures = {ErrorKind::BrokenPipe};
    EXPECT_EQ(io::copy(r3, w3).error().kind(), ErrorKind::BrokenPipe);
}

// A count past the copy buffer must not reach the writer as bytes beyond it.
TEST(Copy, ReaderReportingMoreThanOfferedPanics) {
    Overreporting r("0123456789");
    ScriptedWriter w;
    // The first round copies ten real bytes. The second read claims 8192 + 1, and the range check
    // on the buffer stops it before the writer is called.
    EXPECT_PANIC((void)io::copy(r, w), "range end index 8193 out of range for slice of length 8192");
    EXPECT_EQ(w.out, "0123456789");
}

TEST(Adapters, BytesChainTake) {
    // The interruption is retried unseen, so "b" follows "a" directly, while the other failure is
    // passed on as an item and does not end the iteration by itself.
    ScriptedReader r({data("a"), fail(ErrorKind::Interrupted), data("b"), fail(ErrorKind::Other)});
    auto it = r.bytes();
    EXPECT_EQ(it.next()->value(), 'a');
    EXPECT_EQ(it.next()->value(), 'b');
    EXPECT_EQ(it.next()->error().kind(), ErrorKind::Other);
    EXPECT_TRUE(it.next().is_none());

    ScriptedReader first({data("ab")}), second({data("cd")});
    Vec<u8> v;
    // The second reader is used once the first reports its end; the caller sees one stream of four
    // bytes.
    EXPECT_EQ(first.chain(second).read_to_end(v).unwrap(), 4u);
    EXPECT_EQ(text(v), "abcd");

    io::Repeat z = io::repeat('z');
    Vec<u8> w;
    // The repeating stream has no end of its own, so the limit is what lets read_to_end finish.
    auto t = z.take(5);
    EXPECT_EQ(t.read_to_end(w).unwrap(), 5u);
    EXPECT_EQ(text(w), "zzzzz");
    EXPECT_EQ(t.limit(), 0u);

    // Here the adapter owns its reader, whereas the one above was made from a stream that stays
    // with the caller.
    io::Take<io::Repeat> owned(io::repeat('y'), 2);
    u8 buf[8];
    EXPECT_EQ(owned.read(buf).unwrap(), 2u);
    EXPECT_EQ(owned.read(buf).unwrap(), 0u);
}

TEST(Adapters, ChainAndTakeOfBufferedReadersAreBuffered) {
    io::Cursor<std::span<const u8>> a(bytes("ab\ncd")), b(bytes("ef\ngh"));
    io::Chain<io::Cursor<std::span<const u8>>&, io::Cursor<std::span<const u8>>&> both(a, b);
    std::vector<std::string> seen;
    auto lines = both.lines();
    while (auto line = lines.next()) seen.push_back(std::string(std::move(*line).unwrap().view()));
    // The first cursor ends in the middle of a line, so "cd" and "ef" come out joined: the border
    // between the readers does not act as a line end.
    EXPECT_EQ(seen, (std::vector<std::string>{"ab", "cdef", "gh"}));

    io::Cursor<std::span<const u8>> c(bytes("hello\nworld"));
    io::Take<io::BufRead&> t(c, 3);
    String s;
    // The limit falls inside "hello", and the cut piece is returned as a last line without a
    // newline.
    EXPECT_EQ(t.read_line(s).unwrap(), 3u);
    EXPECT_EQ(s, str("hel"));
    EXPECT_EQ(t.read_line(s).unwrap(), 0u);
    // The cursor moved by the three bytes handed out and no further, so the rest can still be read
    // from it.
    EXPECT_EQ(c.position(), 3u);
}

TEST(Adapters, SplitAndLines) {
    io::Cursor<std::span<const u8>> c(bytes("a,,bc,"));
    auto parts = c.split(',');
    std::vector<std::string> got;
    while (auto p = parts.next()) got.push_back(text(std::move(*p).unwrap()));
    // The doubled separator gives an empty piece, but the one at the very end does not start
    // another.
    EXPECT_EQ(got, (std::vector<std::string>{"a", "", "bc"}));

    io::Cursor<std::span<const u8>> l(bytes("one\r\ntwo\n\nthree\r"));
    auto lines = l.lines();
    std::vector<std::string> seen;
    while (auto line = lines.next()) seen.push_back(std::string(std::move(*line).unwrap().view()));
    // A carriage return is removed only together with the newline after it, so the one at the end
    // of the unfinished last line stays.
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two", "", "three\r"}));

    io::Cursor<std::span<const u8>> bad(bytes("\xFF\n"));
    auto bad_lines = bad.lines();
    // The iterator delivers the invalid line as an error item, so the caller must check each item
    // before using it.
    EXPECT_EQ(bad_lines.next()->error().kind(), ErrorKind::InvalidData);
}

}  // namespace
