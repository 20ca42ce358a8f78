/*
 * Checks the I/O error type built from an OS number, from a bare kind and from a custom payload.
 * Fixed tables pin how numbers map to kinds and which texts belong to a kind. The later tests
 * follow ownership: they move errors and payloads about and look at what the source, the target
 * and the payload's destructor show afterwards. Wrapped reports its destruction through a pointer
 * to a counter in the test body, so that counter has to outlive the errors that hold the payload.
 */
#include <cerrno>

#include "std/src/io/error.h"
#include "support/io_scripted.h"
#include "support/support.h"

using namespace kelp::prelude;
namespace io = kelp::std::io;
using io::ErrorKind;

namespace {

// The codes are Linux errno numbers written out as literals, so the table states the mapping by
// itself. Zero, a negative number, a huge one and the unmapped 5 fall back to Other instead of
// failing.
TEST(IoError, OsNumbersMapToKinds) {
    struct Case {
        i32 code;
        ErrorKind kind;
    } cases[] = {
        {1, ErrorKind::PermissionDenied},   {13, ErrorKind::PermissionDenied}, {2, ErrorKind::NotFound},
        {4, ErrorKind::Interrupted},        {11, ErrorKind::WouldBlock},       {17, ErrorKind::AlreadyExists},
        {22, ErrorKind::InvalidInput},      {32, ErrorKind::BrokenPipe},       {98, ErrorKind::AddrInUse},
        {99, ErrorKind::AddrNotAvailable},  {103, ErrorKind::ConnectionAborted}, {104, ErrorKind::ConnectionReset},
        {107, ErrorKind::NotConnected},     {110, ErrorKind::TimedOut},        {111, ErrorKind::ConnectionRefused},
        {0, ErrorKind::Other},              {5, ErrorKind::Other},             {-1, ErrorKind::Other},
        {100000, ErrorKind::Other},
    };
    for (const Case& c : cases) {
        io::Error e = io::Error::from_raw_os_error(c.code);
        EXPECT_EQ(e.kind(), c.kind) << "errno " << c.code;
        // Codes 1 and 13 share one kind, so the number cannot be recovered from the kind; the
        // error has to keep it, even for codes that map to Other.
        EXPECT_EQ(e.raw_os_error(), Some(c.code));
        EXPECT_TRUE(e.get_ref().is_none());
        EXPECT_EQ(e.description(), io::description(c.kind));
    }
}

TEST(IoError, KindTexts) {
    EXPECT_EQ(io::name(ErrorKind::NotFound), str("NotFound"));
    EXPECT_EQ(io::description(ErrorKind::NotFound), str("entity not found"));
    EXPECT_EQ(io::name(ErrorKind::Other), str("Other"));
    EXPECT_EQ(io::description(ErrorKind::Other), str("other os error"));
    // The numeric value is pinned next to the texts: moving this enumerator to another position
    // would fail here even if its name and description stayed right.
    EXPECT_EQ(static_cast<u8>(ErrorKind::UnexpectedEof), 17);
    EXPECT_EQ(io::name(ErrorKind::UnexpectedEof), str("UnexpectedEof"));
    EXPECT_EQ(io::description(ErrorKind::UnexpectedEof), str("unexpected end of file"));
}

TEST(IoError, SimpleCarriesOnlyItsKind) {
    // Copy-initialization from a kind, so the implicit conversion is under test too.
    io::Error e = ErrorKind::UnexpectedEof;
    EXPECT_EQ(e.kind(), ErrorKind::UnexpectedEof);
    EXPECT_EQ(e.raw_os_error(), None);
    EXPECT_TRUE(e.get_ref().is_none());
    EXPECT_TRUE(e.get_mut().is_none());
    EXPECT_EQ(e.description(), str("unexpected end of file"));
    EXPECT_TRUE(e.source().is_none());
    EXPECT_TRUE(std::move(e).into_inner().is_none());
}

TEST(IoError, CustomOwnsItsMessage) {
    io::Error e = io::Error::new_(ErrorKind::InvalidInput, "bad");
    EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(e.raw_os_error(), None);
    // The payload's description, not the kind's.
    EXPECT_EQ(e.description(), str("bad"));
    ASSERT_TRUE(e.get_ref().is_some());
    EXPECT_EQ(e.get_ref()->description(), str("bad"));
    // Ownership of the payload passes to the box here; the pointer taken from it below is valid
    // while the box lives.
    Box<Dyn<kelp::std::error::Error>> inner = std::move(e).into_inner().unwrap();
    // A plain text given to new_ is stored as a StringError, which the cast recovers from behind
    // the error interface.
    auto* s = dynamic_cast<kelp::std::error::StringError*>(inner.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->as_str(), str("bad"));
    EXPECT_EQ(e.kind(), ErrorKind::Other);  // the moved-from error owns nothing

    io::Error from_string = io::Error::new_(ErrorKind::Other, String::from("owned"));
    EXPECT_EQ(from_string.description(), str("owned"));
}

// A payload with a cause of its own, counting its destructions.
struct Wrapped final : kelp::std::error::Error {
    explicit Wrapped(int* drops) : drops(drops) {}
    // Clearing the source's pointer makes a moved-from object's destructor count nothing. Without
    // it, the temporary handed to new_ would already raise the counter.
    Wrapped(Wrapped&& o) noexcept : drops(std::exchange(o.drops, nullptr)) {}
    ~Wrapped() override {
        if (drops) ++*drops;
    }
    str description() const override { return "wrapped"; }
    kelp::core::fmt::Result fmt(kelp::core::fmt::Formatter& f) const override { return f.write_str("w"); }
    kelp::core::fmt::Result fmt_debug(kelp::core::fmt::Formatter& f) const override { return f.write_str("W"); }
    // Hands out a reference to the member, so the result must not be used after the payload is
    // gone.
    Option<const kelp::std::error::Error&> source() const override { return inner; }
    io::Error inner = ErrorKind::BrokenPipe;
    int* drops;
};

TEST(IoError, CustomForwardsSourceAndCauseOfItsPayload) {
    int drops = 0;
    {
        io::Error e = io::Error::new_(ErrorKind::Other, Wrapped(&drops));
        // The payload's own source, not the payload itself.
        ASSERT_TRUE(e.source().is_some());
        EXPECT_EQ(e.source()->description(), str("broken pipe"));
        ASSERT_TRUE(e.cause().is_some());
        EXPECT_EQ(e.cause()->description(), str("broken pipe"));
        EXPECT_EQ(e.description(), str("wrapped"));
        io::Error moved = std::move(e);
        io::Error target = ErrorKind::Other;
        // Move construction above and move assignment here must pass the payload on without
        // destroying it, hence a count of 0 while the target is alive.
        target = std::move(moved);
        EXPECT_EQ(drops, 0);
        EXPECT_EQ(target.description(), str("wrapped"));
    }
    // Three error objects went out of scope, but the payload was destroyed once, by its last
    // owner.
    EXPECT_EQ(drops, 1);
}

TEST(IoError, LastOsErrorReadsErrno) {
    // Set directly before the call, because other library calls may overwrite errno.
    errno = ENOENT;
    io::Error e = io::Error::last_os_error();
    EXPECT_EQ(e.raw_os_error(), Some(ENOENT));
    EXPECT_EQ(e.kind(), ErrorKind::NotFound);
}

}  // namespace

namespace {

// Walking a chain of wrapped errors (`err = std::move(inner)`, the inner error owned by err's own
// payload): the inner error is taken before the outer one and its payload are released.
TEST(IoError, AssignFromAnErrorItsPayloadOwns) {
    io::Error err = io::Error::new_(
        ErrorKind::Other, io::Error::new_(ErrorKind::TimedOut, io::Error::new_(ErrorKind::NotFound, "deepest")));
    // A cast to a reference throws std::bad_cast when the payload is not an io::Error, so a
    // wrongly wrapped payload fails the test here.
    err = ::std::move(dynamic_cast<io::Error&>(err.get_mut().unwrap()));
    EXPECT_EQ(err.kind(), ErrorKind::TimedOut);
    err = ::std::move(dynamic_cast<io::Error&>(err.get_mut().unwrap()));
    EXPECT_EQ(err.kind(), ErrorKind::NotFound);
    EXPECT_EQ(KELP_FORMAT("{}", err), str("deepest"));
}

}  // namespace
