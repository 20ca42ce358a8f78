#include "core/str/pattern_search.h"

namespace {

// Every haystack over three letters up to ten, against every needle up to six.
TEST(StrSearcher, AgreesWithNaiveScanOverThreeLettersUpToTen) {
    auto hays = kelp_test::all_texts({"a", "b", "c"}, 10);
    auto needles = kelp_test::all_texts({"a", "b", "c"}, 6);
    for (const auto& n : needles)
        for (const auto& h : hays) {
            if (n.size() > h.size()) continue;
            std::string err = kelp_test::check_str_searcher(h, n);
            ASSERT_EQ(err, "");
        }
}

}  // namespace
