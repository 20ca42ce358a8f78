/*
 * Checks that parsing a bool accepts exactly the two lowercase words, with no blanks, prefixes or
 * longer words, and that a failure carries a fixed description.
 */
#include "support/support.h"

using namespace kelp::prelude;
using kelp::core::str::parse;

namespace {

TEST(FromStrBool, OnlyTheExactWords) {
    EXPECT_EQ(parse<bool>("true").unwrap(), true);
    EXPECT_EQ(parse<bool>("false").unwrap(), false);
    for (str bad : {str(""), str("True"), str("FALSE"), str(" true"), str("true "), str("1"), str("fals"), str("truee")})
        EXPECT_TRUE(parse<bool>(bad).is_err()) << bad.view();
    EXPECT_EQ(parse<bool>("yes").unwrap_err().description(), str("failed to parse bool"));
}

}  // namespace
