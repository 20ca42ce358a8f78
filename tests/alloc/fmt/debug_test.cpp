/*
 * Checks the text that {:?} and {:#?} produce for nested structures, lists, maps, options, boxes
 * and arcs. The two Debug specializations pass their parts to the formatter's builders, so a
 * single fmt per type serves both the one-line and the indented form. They have to be declared
 * before the tests that format those types.
 */
#include <gtest/gtest.h>

#include <utility>

#include "support/support.h"

using namespace kelp::prelude;

namespace {

// A map shown through the map builder, and a structure holding a list and a map.
struct Map {
    // A Vec of pairs keeps push order, so the expected text can rely on k coming before z.
    Vec<::std::pair<str, Option<int>>> entries;
};
struct Nested {
    Vec<int> list;
    Map map;
};

}  // namespace

template <>
struct kelp::core::fmt::Debug<Map> {
    static Result fmt(const Map& m, Formatter& f) { return f.debug_map().entries(m.entries.as_slice()).finish(); }
};
template <>
struct kelp::core::fmt::Debug<Nested> {
    static Result fmt(const Nested& n, Formatter& f) {
        return f.debug_struct("Nested").field("list", n.list).field("map", n.map).finish();
    }
};

namespace {

TEST(AllocDebug, NestedPrettyFormIndentsEveryLevel) {
    Nested n{Vec<int>{1, 2}, Map{}};
    n.map.entries.push({str("k"), Some(3)});
    n.map.entries.push({str("z"), Option<int>()});
    EXPECT_EQ(KELP_FORMAT("{:?}", n).view(), "Nested { list: [1, 2], map: {\"k\": Some(3), \"z\": None} }");
    EXPECT_EQ(KELP_FORMAT("{:#?}", n).view(),
              "Nested {\n"
              "    list: [\n"
              "        1,\n"
              "        2,\n"
              "    ],\n"
              "    map: {\n"
              "        \"k\": Some(\n"
              "            3,\n"
              "        ),\n"
              "        \"z\": None,\n"
              "    },\n"
              "}");
}

TEST(AllocDebug, HeapTypesAndText) {
    Vec<int> v{1, 2};
    Box<String> b = Box<String>::new_(String::from("é\n"));
    Arc<Vec<int>> a = Arc<Vec<int>>::new_(Vec<int>{3});
    Box<Any> any = Box<Any>::new_(5);
    // Box and Arc add nothing around their value, while Any prints a fixed placeholder and not the
    // 5 it holds.
    EXPECT_EQ(KELP_FORMAT("{:?} {:?} {:?} {:?}", v, b, a, any).view(), "[1, 2] \"é\\n\" [3] Any { .. }");
    EXPECT_EQ(KELP_FORMAT("{:?}", "a\t\"\u0301").view(), "\"a\\t\\\"\\u{301}\"");
    // An empty list stays on one line even in the pretty form.
    EXPECT_EQ(KELP_FORMAT("{:#?}", Vec<Vec<int>>{}).view(), "[]");
}

}  // namespace
