// Counts the heap calls of C-string conversions by bringing its own global allocation entry
// points (which the library's calls then reach). Prints one line per case:
// "NAME allocs=A bytes=B reallocs=R".
#include <cstdio>

#include "kelp.h"

using namespace kelp::prelude;
using kelp::std::ffi::CStr;
using kelp::std::ffi::CString;

namespace {
// Shared by all cases. Each case prepares its input, calls reset() and reports right after the
// conversion, so the set-up is not counted. Frees are not counted either.
usize allocs = 0, alloc_bytes = 0, reallocs = 0;

void reset() { allocs = alloc_bytes = reallocs = 0; }
void report(const char* name) { ::printf("%s allocs=%zu bytes=%zu reallocs=%zu\n", name, allocs, alloc_bytes, reallocs); }
}  // namespace

extern "C" {
u8* __kelp_alloc(usize size, usize align) {
    ++allocs;
    alloc_bytes += size;
    return __kdl_alloc(size, align);
}
u8* __kelp_alloc_zeroed(usize size, usize align) {
    ++allocs;
    alloc_bytes += size;
    return __kdl_alloc_zeroed(size, align);
}
// Counts the call but adds nothing to bytes, which sums only the sizes asked of the two allocating
// functions.
u8* __kelp_realloc(u8* ptr, usize old_size, usize align, usize new_size) {
    ++reallocs;
    return __kdl_realloc(ptr, old_size, align, new_size);
}
}

int main() {
    {
        reset();
        CString c = CString::new_(str("hello")).unwrap();
        report("borrowed_text");
    }
    {
        // Holds no zero, since a C string cannot contain one before its end and unwrap() would
        // panic.
        const u8 bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        reset();
        CString c = CString::new_(::std::span<const u8>(bytes)).unwrap();
        report("borrowed_bytes");
    }
    {
        // Seven bytes in a buffer of 16 leave room for the terminator.
        Vec<u8> v = Vec<u8>::with_capacity(16);
        v.extend_from_slice(str("abcdefg").as_bytes());
        reset();
        CString c = CString::new_(::std::move(v)).unwrap();
        report("owned_bytes_with_room");
    }
    {
        String s = String::from("abc");
        reset();
        CString c = CString::new_(::std::move(s)).unwrap();
        report("owned_text");
    }
    {
        // The string is made before reset(), so only the trip through the raw pointer is measured.
        CString c = CString::new_(str("round trip")).unwrap();
        reset();
        char* p = ::std::move(c).into_raw();
        CString back = CString::from_raw(p);
        report("raw_round_trip");
    }
    {
        reset();
        CString c = CStr::from_ptr("copy me").to_owned();
        report("to_owned");
    }
    {
        // Measures a default-constructed string.
        reset();
        CString c;
        report("default");
    }
    return 0;
}
