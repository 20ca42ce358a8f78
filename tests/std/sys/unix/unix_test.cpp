/*
 * Checks how C library conventions are turned into results and error texts. cvt reads errno when
 * the value is -1, cvt_r also repeats an interrupted call, and cvt_nz takes the value itself as
 * the error number. The tests set errno just before the converter looks at it.
 */
#include <cerrno>
#include <cstring>

#include "std/src/sys/unix/os.h"
#include "std/src/sys/unix/unix.h"
#include "support/io_scripted.h"
#include "support/support.h"

using namespace kelp::prelude;
namespace unix_ = kelp::std::sys::unix;
using kelp::std::io::ErrorKind;

namespace {

TEST(OsErrorString, MatchesStrerror) {
    for (i32 code : {1, 2, 4, 11, 13, 22, 32, 110, 111}) {
        EXPECT_EQ(unix_::os::error_string(code), str::from_c_str(::strerror(code))) << code;
    }
    // A number without a known text, negative ones included, appears in the message itself.
    EXPECT_EQ(unix_::os::error_string(4000), str("Unknown error 4000"));
    EXPECT_EQ(unix_::os::error_string(-3), str("Unknown error -3"));
}

TEST(Cvt, MinusOneIsTheOsError) {
    errno = EBADF;
    auto r = unix_::cvt(-1);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().raw_os_error(), Some(EBADF));
    EXPECT_EQ(unix_::cvt(0).unwrap(), 0);
    // Only -1 means failure, so -2 passes through, and 1 << 40 comes back without being cut to 32
    // bits.
    EXPECT_EQ(unix_::cvt(i64{-2}).unwrap(), -2);
    EXPECT_EQ(unix_::cvt(i64{1} << 40).unwrap(), i64{1} << 40);
}

TEST(Cvt, RetriesOnlyInterrupted) {
    int calls = 0;
    auto r = unix_::cvt_r([&] {
        ++calls;
        // Calls 1 to 5 fail with EINTR and the sixth returns 7, hence the count of 6.
        if (calls <= 5) {
            errno = EINTR;
            return -1;
        }
        return 7;
    });
    EXPECT_EQ(std::move(r).unwrap(), 7);
    EXPECT_EQ(calls, 6);

    calls = 0;
    auto again = unix_::cvt_r([&] {
        ++calls;
        errno = EAGAIN;
        return isize{-1};
    });
    ASSERT_TRUE(again.is_err());
    EXPECT_EQ(again.error().kind(), ErrorKind::WouldBlock);
    EXPECT_EQ(calls, 1);
}

TEST(Cvt, NonZeroIsTheErrorNumber) {
    EXPECT_TRUE(unix_::cvt_nz(0).is_ok());
    auto r = unix_::cvt_nz(16);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().raw_os_error(), Some(16));
}

}  // namespace
