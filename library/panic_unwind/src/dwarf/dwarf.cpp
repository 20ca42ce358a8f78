#include "panic_unwind/src/dwarf/dwarf.h"

namespace kelp::panic_unwind::dwarf {

u64 DwarfReader::read_uleb128() {
    u64 result = 0;
    unsigned shift = 0;
    u8 byte;
    do {
        byte = *ptr++;
        if (shift < 64) result |= static_cast<u64>(byte & 0x7F) << shift;
        shift += 7;
    } while (byte & 0x80);
    return result;
}

i64 DwarfReader::read_sleb128() {
    u64 result = 0;
    unsigned shift = 0;
    u8 byte;
    do {
        byte = *ptr++;
        if (shift < 64) result |= static_cast<u64>(byte & 0x7F) << shift;
        shift += 7;
    } while (byte & 0x80);
    if (shift < 64 && (byte & 0x40)) result |= ~static_cast<u64>(0) << shift;
    return static_cast<i64>(result);
}

}  // namespace kelp::panic_unwind::dwarf
