// Reading the compiler's language-specific data area (LSDA): a byte cursor with the DWARF
// integer forms, and the exception-handling table search in `eh`.
#pragma once

#include <cstring>

#include "core/src/primitive.h"

namespace kelp::panic_unwind::dwarf {

// A forward cursor over bytes in memory. Reads are unaligned and little-endian (the host order).
class DwarfReader {
public:
    explicit DwarfReader(const u8* p) : ptr(p) {}
    static DwarfReader new_(const u8* p) { return DwarfReader(p); }

    // A fixed-width value (u8..u64, i8..i64).
    template <class T>
    T read() {
        T v;
        ::std::memcpy(&v, ptr, sizeof v);
        ptr += sizeof v;
        return v;
    }
    // Unsigned LEB128; bits beyond the 64th are dropped.
    u64 read_uleb128();
    // Signed LEB128, sign-extended from the last group read when that leaves room.
    i64 read_sleb128();

    const u8* ptr;
};

}  // namespace kelp::panic_unwind::dwarf

#include "panic_unwind/src/dwarf/eh.h"
