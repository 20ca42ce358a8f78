#include <gtest/gtest.h>

#include "alloc/src/str/str.h"
#include "support/support.h"

namespace {

using namespace kelp::prelude;
using kelp::alloc::str::to_lowercase;
using kelp::alloc::str::to_uppercase;

TEST(StrCase, LowercaseAppliesTheFinalSigmaRule) {
    struct Case {
        str in, want;
    } cases[] = {
        {"ΣΑΣ", "σας"},   {"Σ", "σ"},          {"AΣ", "aς"},     {"AΣ'B", "aσ'b"},   {"AΣ'", "aς'"},
        {"'Σ", "'σ"},      {"AΣ B", "aς b"},    {"A\u0301Σ", "a\u0301ς"}, {"ΣA", "σa"},
        {"HELLO Wörld", "hello wörld"},      {"\u0130", "i\u0307"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(to_lowercase(c.in).as_str(), c.want) << c.in.view();
}

TEST(StrCase, UppercaseExpandsMultiCharacterMappings) {
    struct Case {
        str in, want;
    } cases[] = {
        {"straße", "STRASSE"}, {"ﬁx", "FIX"}, {"σας", "ΣΑΣ"}, {"abc123", "ABC123"}, {"\u0390", "\u0399\u0308\u0301"},
    };
    for (const Case& c : cases) EXPECT_EQ(to_uppercase(c.in).as_str(), c.want) << c.in.view();
}

TEST(StrCase, CapacityStartsAtTheInputLength) {
    EXPECT_EQ(to_lowercase("ABC").capacity(), 3u);
    EXPECT_EQ(to_uppercase("").len(), 0u);
}

}  // namespace
