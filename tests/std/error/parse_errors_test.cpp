#include "support/support.h"

using namespace kelp::prelude;
namespace error = kelp::std::error;

namespace {

// The parse errors serve as `Error`s through the adapter: the description is the message, except
// for the bool error, whose description is shorter than its display form.
TEST(ParseErrorsAsErrors, DescriptionsAndDisplayForms) {
    using kelp::core::num::IntErrorKind;
    error::ErrorAdapter<kelp::core::num::ParseIntError> e{kelp::core::num::ParseIntError(IntErrorKind::PosOverflow)};
    EXPECT_EQ(e.description(), str("number too large to fit in target type"));
    EXPECT_EQ(KELP_FORMAT("{}", e).as_str(), str("number too large to fit in target type"));
    error::ErrorAdapter<kelp::core::num::TryFromIntError> t{kelp::core::num::TryFromIntError()};
    EXPECT_EQ(t.description(), str("out of range integral type conversion attempted"));
    error::ErrorAdapter<kelp::core::str::ParseBoolError> b{kelp::core::str::ParseBoolError()};
    EXPECT_EQ(b.description(), str("failed to parse bool"));
    EXPECT_EQ(KELP_FORMAT("{}", b).as_str(), str("provided string was not `true` or `false`"));
    error::ErrorAdapter<kelp::core::char_::ParseCharError> c{
        kelp::core::char_::ParseCharError(kelp::core::char_::CharErrorKind::EmptyString)};
    EXPECT_EQ(c.description(), str("cannot parse char from empty string"));
    EXPECT_EQ(KELP_FORMAT("{:?}", c).as_str(), str("ParseCharError { kind: EmptyString }"));
}

}  // namespace
