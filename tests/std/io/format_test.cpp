/*
 * Pins the text of I/O errors and small stream types under display and debug formatting, then
 * checks write_fmt, which sends formatted pieces to a stream. The formatting tests compare whole
 * strings, so a change in spacing, quoting or field order shows up. The write_fmt tests tell two
 * failures apart: an error from the stream comes back as it was, while a failing Display yields a
 * formatter error of its own.
 */
#include <cstring>

#include "std/src/ffi/c_str.h"
#include "std/src/io/io.h"
#include "support/io_scripted.h"
#include "support/support.h"

using namespace kelp::prelude;
namespace io = kelp::std::io;
using io::ErrorKind;
using kelp_test::ScriptedWriter;

namespace {

// Copies the characters, so the result stays valid after the temporary String passed in has been
// destroyed.
std::string s(const String& x) { return std::string(x.view()); }

TEST(IoErrorFormat, DisplayForms) {
    EXPECT_EQ(s(KELP_FORMAT("{}", io::Error::from_raw_os_error(2))), "No such file or directory (os error 2)");
    EXPECT_EQ(s(KELP_FORMAT("{}", io::Error::from_raw_os_error(-7))), "Unknown error -7 (os error -7)");
    EXPECT_EQ(s(KELP_FORMAT("{}", io::Error(ErrorKind::UnexpectedEof))), "unexpected end of file");
    // Width reaches a custom payload's text, but not the fixed texts.
    EXPECT_EQ(s(KELP_FORMAT("[{:>6}]", io::Error::new_(ErrorKind::InvalidInput, "bad"))), "[   bad]");
    EXPECT_EQ(s(KELP_FORMAT("[{:>30}]", io::Error(ErrorKind::WriteZero))), "[write zero]");
    EXPECT_EQ(s(KELP_FORMAT("[{:>50}]", io::Error::from_raw_os_error(13))), "[Permission denied (os error 13)]");
}

TEST(IoErrorFormat, DebugForms) {
    EXPECT_EQ(s(KELP_FORMAT("{:?}", io::Error::new_(ErrorKind::InvalidInput, "bad"))),
              "Custom { kind: InvalidInput, error: \"bad\" }");
    EXPECT_EQ(s(KELP_FORMAT("{:?}", io::Error(ErrorKind::NotFound))), "Kind(NotFound)");
    // Just the number was given; the kind and the message are both derived from it when the error
    // is formatted.
    EXPECT_EQ(s(KELP_FORMAT("{:?}", io::Error::from_raw_os_error(2))),
              "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }");
    // The payload is printed in its own debug form, so the quote inside the text comes out
    // escaped, and the multi-line layout ends its last field with a comma.
    EXPECT_EQ(s(KELP_FORMAT("{:#?}", io::Error::new_(ErrorKind::Other, "a\"b"))),
              "Custom {\n    kind: Other,\n    error: \"a\\\"b\",\n}");
    EXPECT_EQ(s(KELP_FORMAT("{:#?}", io::Error(ErrorKind::NotFound))), "Kind(\n    NotFound,\n)");
}

TEST(IoErrorFormat, AnyFormattableValueCanBeThePayload) {
    io::Error e = io::Error::new_(ErrorKind::InvalidData, 42);
    EXPECT_EQ(s(KELP_FORMAT("{}", e)), "42");
    EXPECT_EQ(s(KELP_FORMAT("{:?}", e)), "Custom { kind: InvalidData, error: 42 }");
    // An error used as a payload stays nested: the outer kind is Other and the inner one keeps its
    // own debug form.
    io::Error nested = io::Error::new_(ErrorKind::Other, io::Error(ErrorKind::BrokenPipe));
    EXPECT_EQ(s(KELP_FORMAT("{:?}", nested)), "Custom { kind: Other, error: Kind(BrokenPipe) }");
}

// A payload's own display and debug forms are reached through the error interface.
TEST(IoErrorFormat, LibraryErrorsAsPayloads) {
    auto nul = kelp::std::ffi::c_str::CString::new_(str("a\0b")).unwrap_err();
    // Both texts must be taken before the error is moved into the payload below, since they serve
    // as the expected values.
    std::string display = s(KELP_FORMAT("{}", nul)), debug = s(KELP_FORMAT("{:?}", nul));
    io::Error e = io::Error::new_(ErrorKind::InvalidInput, std::move(nul));
    EXPECT_EQ(s(KELP_FORMAT("{}", e)), display);
    EXPECT_EQ(s(KELP_FORMAT("{:?}", e)), "Custom { kind: InvalidInput, error: " + debug + " }");
    EXPECT_EQ(display, "nul byte found in provided data at position: 1");
}

TEST(StreamDebugForms, TrivialStreamsSlicesAndSeekFrom) {
    // The width applies to the whole debug text: "Repeat { .. }" has 13 characters, so a width of
    // 15 adds two spaces.
    EXPECT_EQ(s(KELP_FORMAT("{:?}|{:?}|{:>15?}|", io::empty(), io::sink(), io::repeat(1))),
              "Empty { .. }|Sink { .. }|  Repeat { .. }|");
    EXPECT_EQ(s(KELP_FORMAT("{:?} {:?} {:?}", io::SeekFrom::Start(0), io::SeekFrom::End(-3), io::SeekFrom::Current(5))),
              "Start(0) End(-3) Current(5)");
    EXPECT_EQ(s(KELP_FORMAT("{:?} {:?}", io::Initializer::zeroing(), io::Initializer::nop())),
              "Initializer(true) Initializer(false)");
    u8 b[3] = {1, 2, 255};
    // The hexadecimal flag passes through to the elements, which turns 255 into ff and leaves 1
    // and 2 looking the same.
    EXPECT_EQ(s(KELP_FORMAT("{:?} {:x?}", io::IoSlice(b), io::IoSliceMut(b))), "[1, 2, 255] [1, 2, ff]");
}

TEST(WriteFmt, FormatsIntoTheStream) {
    Vec<u8> v;
    // The writer appends to the vector it was given, so output of both calls below can be read
    // from v.
    io::VecWriter w(v);
    EXPECT_TRUE(w.write_fmt(KELP_FORMAT_ARGS("{}-{:>3}|", 12, "x")).is_ok());
    io::Result<Unit> r = KELP_WRITE(w, "{}", 3);
    EXPECT_TRUE(r.is_ok());
    EXPECT_EQ(std::string(v.begin(), v.end()), "12-  x|3");
}

TEST(WriteFmt, ReturnsTheStreamsOwnError) {
    ScriptedWriter w;
    // Entries are used up one per write call, and nullopt lets a call succeed. The literal "ab"
    // gets through, the write of "1" fails, and "cd" is not attempted.
    w.failures = {std::nullopt, ErrorKind::BrokenPipe};
    auto r = w.write_fmt(KELP_FORMAT_ARGS("ab{}cd", 1));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().kind(), ErrorKind::BrokenPipe);
    // No payload means that the stream's error was not wrapped in another one on its way out.
    EXPECT_EQ(r.error().get_ref().is_none(), true);
    EXPECT_EQ(w.out, "ab");

    // Interrupted writes are retried inside write_all.
    ScriptedWriter slow(1);
    // With one byte per call and an interruption on the first, the three digits arrive through
    // repeated calls.
    slow.failures = {ErrorKind::Interrupted};
    EXPECT_TRUE(slow.write_fmt(KELP_FORMAT_ARGS("{}", 345)).is_ok());
    EXPECT_EQ(slow.out, "345");
}

struct Failing {};

}  // namespace

// A specialization has to be declared in a namespace that encloses its template, so the anonymous
// namespace is closed around it. It must also come before the first use with Failing.
template <>
struct kelp::core::fmt::Display<Failing> {
    static Result fmt(const Failing&, Formatter&) { return Err(Error{}); }
};

namespace {
TEST(WriteFmt, FormattingFailureIsFormatterError) {
    Vec<u8> v;
    io::VecWriter w(v);
    // The vector accepts what it is given, so the stream has no error to report and write_fmt has
    // to supply one itself.
    auto r = w.write_fmt(KELP_FORMAT_ARGS("a{}", Failing{}));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().kind(), ErrorKind::Other);
    EXPECT_EQ(s(KELP_FORMAT("{}", r.error())), "formatter error");
}
}  // namespace
