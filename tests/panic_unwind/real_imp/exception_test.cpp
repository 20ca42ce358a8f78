#include <cstring>

#include "panic_unwind/src/panic_unwind.h"
#include "support/support.h"

namespace {

using namespace kelp::prelude;
using kelp::panic_unwind::Exception;

TEST(Exception, LayoutAndClassTag) {
    u64 tag = kelp::panic_unwind::KELP_EXCEPTION_CLASS;
    char bytes[8];
    std::memcpy(bytes, &tag, 8);
    EXPECT_EQ(std::string(bytes, 8), std::string("PLEK\0MET", 8)) << "the first byte in memory is the last letter";
    EXPECT_EQ(offsetof(Exception, exception_cleanup), 8u);
    EXPECT_EQ(offsetof(Exception, payload_data), 64u);
    EXPECT_EQ(offsetof(Exception, payload_vtable), 72u);
}

// The catch boundary's entry reads only the tag and the payload words (the unwinder's private
// words may hold anything) and frees the object.
TEST(Exception, CleanupHandsBackThePayload) {
    auto* e = reinterpret_cast<Exception*>(__kelp_alloc(sizeof(Exception), alignof(Exception)));
    std::memset(e, 0xAB, sizeof *e);
    e->exception_class = kelp::panic_unwind::KELP_EXCEPTION_CLASS;
    Box<Any> payload = Box<Any>::new_(String::from("inside"));
    e->payload_vtable = payload.vtable();
    e->payload_data = payload.into_raw();
    kelp::core::panic::RawPayload raw = __kelp_panic_cleanup(e);
    Box<Any> back = Box<Any>::from_raw(raw.data, raw.vtable);
    EXPECT_EQ(back.downcast_ref<String>()->as_str(), str("inside"));
}

}  // namespace
