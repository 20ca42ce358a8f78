#include "std/src/sys/unix/weak.h"

#include <dlfcn.h>

#include <cstring>

namespace kelp::std::sys::unix::weak::detail {

usize fetch(const char* name, usize len) {
    // Only a name whose single NUL is its last byte names a symbol.
    if (len == 0 || ::memchr(name, '\0', len) != name + len - 1) return 0;
    return reinterpret_cast<usize>(::dlsym(RTLD_DEFAULT, name));
}

}  // namespace kelp::std::sys::unix::weak::detail
