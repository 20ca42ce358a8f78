// The short names of `kelp::` and `kelp::prelude` are the module operations themselves.
#include "support/support.h"

using namespace kelp::prelude;

namespace {

TEST(Prelude, ShortNamesAreTheModuleOperations) {
    // `is_same_v` accepts no wrapper or derived class, so each of these four short names has to be
    // an alias of the module's type, and a mismatch stops the build.
    static_assert(::std::is_same_v<io::Error, kelp::std::io::Error> && ::std::is_same_v<Instant, kelp::std::time::Instant> &&
                  ::std::is_same_v<SystemTime, kelp::std::time::SystemTime> &&
                  ::std::is_same_v<Duration, kelp::core::time::Duration>);
    const u8 bytes[] = {'o', 'k'};
    EXPECT_EQ(from_utf8(bytes).unwrap(), str("ok"));
    EXPECT_EQ(parse<u32>("12").unwrap(), 12u);
    EXPECT_EQ(to_uppercase(str("straße")), str("STRASSE"));
    EXPECT_EQ(to_lowercase(U'A').next(), Some(U'a'));
    Instant a = Instant::now();
    // Two readings close together may be equal, so only going backwards counts as a failure.
    EXPECT_LE(a, Instant::now());
    EXPECT_EQ(io::Error(io::ErrorKind::NotFound).kind(), io::ErrorKind::NotFound);
}

}  // namespace
