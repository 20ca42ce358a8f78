#include <string>

#include "core/fmt/fmt_support.h"

using namespace kelp::prelude;
namespace kstr = kelp::core::str;
using fmt_test::run;

namespace {

template <class It>
std::u32string drain(It it) {
    std::u32string out;
    for (char32_t c : it) out += c;
    return out;
}

TEST(StrEscape, EachCharacterEscapedInTurn) {
    str text = "a\té\u0301'";
    EXPECT_EQ(drain(kstr::escape_debug(text)), U"a\\té\\u{301}\\'");
    EXPECT_EQ(drain(kstr::escape_default(text)), U"a\\t\\u{e9}\\u{301}\\'");
    EXPECT_EQ(drain(kstr::escape_unicode("a\n")), U"\\u{61}\\u{a}");
    EXPECT_EQ(drain(kstr::escape_debug("")), U"");
    EXPECT_EQ(run(KELP_FORMAT_ARGS("{}|{}", kstr::escape_debug(text), kstr::escape_default("\"x\""))),
              "a\\té\\u{301}\\'|\\\"x\\\"");
}

TEST(StrEscape, SizeHintBoundsTheRemainder) {
    str text = "ab\u0301\U0010FFFF";
    kstr::EscapeUnicode e = kstr::escape_unicode(text);
    usize total = drain(kstr::escape_unicode(text)).size();
    for (usize left = total; left > 0; --left) {
        auto [lo, hi] = e.size_hint();
        EXPECT_LE(lo, left);
        EXPECT_GE(*hi, left);
        e.next();
    }
    EXPECT_EQ(e.size_hint().first, 0u);
}

}  // namespace
