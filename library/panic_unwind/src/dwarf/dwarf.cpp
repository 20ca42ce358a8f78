#include "panic_unwind/src/dwarf/dwarf.h"

namespace kelp::panic_unwind::dwarf {

namespace {
struct Leb {
    u64 value;
    unsigned shift;  // bits consumed
    u8 last;         // the final byte, whose bit 6 is the sign of a signed number
};

// Bits beyond 64 are dropped, as the encodings here never need them.
Leb read_leb(const u8*& ptr) {
    Leb l{0, 0, 0};
    do {
        l.last = *ptr++;
        if (l.shift < 64) l.value |= static_cast<u64>(l.last & 0x7F) << l.shift;
        l.shift += 7;
    } while (l.last & 0x80);
    return l;
}
}  // namespace

u64 DwarfReader::read_uleb128() { return read_leb(ptr).value; }

i64 DwarfReader::read_sleb128() {
    Leb l = read_leb(ptr);
    if (l.shift < 64 && (l.last & 0x40)) l.value |= ~static_cast<u64>(0) << l.shift;
    return static_cast<i64>(l.value);
}

}  // namespace kelp::panic_unwind::dwarf
