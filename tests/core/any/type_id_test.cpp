#include "support/support.h"

using namespace kelp::prelude;
using kelp::TypeId;

kelp::Box<kelp::Any> payload_from_other_file();
TypeId payload_id_from_other_file();

namespace {

struct Payload {
    int i = 7;
};

TEST(TypeId, EqualForTheSameTypeDistinctForOthers) {
    EXPECT_EQ(TypeId::of<int>(), TypeId::of<int>());
    EXPECT_NE(TypeId::of<int>(), TypeId::of<unsigned>());
    EXPECT_NE(TypeId::of<str>(), TypeId::of<String>());
    EXPECT_NE(TypeId::of<Vec<int>>(), TypeId::of<Vec<long>>());
}

// The identity is the ABI name both compilers give a type, so a payload made by a program built
// with one compiler is recognised by a library built with the other.
TEST(TypeId, IsTheItaniumNameOfTheType) {
    EXPECT_STREQ(TypeId::of<String>().name(), "N4kelp5alloc6string6StringE");
    EXPECT_STREQ(TypeId::of<str>().name(), "N4kelp3strE");
    EXPECT_STREQ(TypeId::of<u64>().name(), "m");
}

// Two files with a `Payload` in an unnamed namespace have two different types: neither may be
// taken for the other, which would read a double as an int.
TEST(TypeId, TypesLocalToTwoFilesDiffer) {
    EXPECT_NE(TypeId::of<Payload>(), payload_id_from_other_file());
    EXPECT_STREQ(TypeId::of<Payload>().name(), "N12_GLOBAL__N_17PayloadE");
    Box<Any> theirs = payload_from_other_file();
    EXPECT_FALSE(theirs.is<Payload>());
    EXPECT_TRUE(theirs.downcast_ref<Payload>().is_none());
    Box<Any> ours = Box<Any>::new_(Payload{});
    EXPECT_TRUE(ours.downcast_ref<Payload>().is_some());
}

}  // namespace
