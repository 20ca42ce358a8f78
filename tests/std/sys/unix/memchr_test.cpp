/*
 * Runs the Unix forward and backward byte searches through a shared checker, which receives each
 * as a lambda.
 */
#include "std/src/sys/unix/memchr.h"
#include "support/byte_search.h"

namespace {

namespace m = kelp::std::sys::unix::memchr;

TEST(UnixMemchr, AgreesWithByteLoop) {
    kelp_test::check_byte_search([](kelp::u8 x, std::span<const kelp::u8> s) { return m::memchr(x, s); },
                                 [](kelp::u8 x, std::span<const kelp::u8> s) { return m::memrchr(x, s); });
}

}  // namespace
