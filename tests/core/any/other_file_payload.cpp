// A second file with its own unnamed-namespace type of the same name as the one in
// type_id_test.cpp.
#include "kelp.h"

namespace {
struct Payload {
    double d = 2.5;
};
}  // namespace

kelp::Box<kelp::Any> payload_from_other_file() { return kelp::Box<kelp::Any>::new_(Payload{}); }
kelp::TypeId payload_id_from_other_file() { return kelp::TypeId::of<Payload>(); }
