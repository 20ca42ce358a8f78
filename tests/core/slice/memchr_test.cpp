#include "core/src/slice/memchr.h"
#include "support/byte_search.h"

namespace {

namespace m = kelp::core::slice::memchr;

TEST(Memchr, WordScanAgreesWithByteLoop) {
    kelp_test::check_byte_search([](kelp::u8 x, std::span<const kelp::u8> s) { return m::memchr(x, s); },
                                 [](kelp::u8 x, std::span<const kelp::u8> s) { return m::memrchr(x, s); });
}

// The long path alone, also for inputs the short-input scan would normally take.
TEST(Memchr, GeneralCaseHandlesShortInputs) {
    kelp_test::check_byte_search([](kelp::u8 x, std::span<const kelp::u8> s) { return m::memchr_general_case(x, s); },
                                 [](kelp::u8 x, std::span<const kelp::u8> s) { return m::memrchr(x, s); });
}

}  // namespace
