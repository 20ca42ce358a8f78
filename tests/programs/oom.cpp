// Fails an allocation of 2^62 bytes: with "hook", through an installed hook that reports the
// layout; with "default", through the default message.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "kelp.h"

using namespace kelp::prelude;

static void hook(kelp::core::alloc::Layout l) {
    char buf[128];
    int n = ::snprintf(buf, sizeof buf, "hook called: size=%zu align=%zu\n", l.size(), l.align());
    (void)!::write(2, buf, static_cast<size_t>(n));
}

int main(int argc, char** argv) {
    if (argc > 1 && ::strcmp(argv[1], "hook") == 0) kelp::std::alloc::set_alloc_error_hook(hook);
    Vec<u8> v = Vec<u8>::with_capacity(static_cast<usize>(1) << 62);
    return v.capacity() == 0 ? 0 : 1;
}
