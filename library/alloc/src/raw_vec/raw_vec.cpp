/*
 * Computes capacities and obtains blocks for RawVec without knowing the element type, working from
 * byte sizes and alignment.
 */
#include "alloc/src/raw_vec/raw_vec.h"

namespace kelp::alloc::raw_vec::detail {

Result<usize, TryReserveError> grown_capacity(usize cap, usize len, usize additional, usize elem_size, bool exact) {
    usize required;
    if (__builtin_add_overflow(len, additional, &required)) return Err(TryReserveError::capacity_overflow());
    usize new_cap = required;
    if (!exact) {
        usize doubled = cap * 2;  // cap never exceeds usize::MAX / 2 for non-empty elements
        if (doubled > new_cap) new_cap = doubled;
        // With 4-byte elements, cap 0 and one more needed gives max(1, 0, 4) = 4; a full cap of 4
        // then gives max(5, 8, 4) = 8.
        usize min_cap = elem_size == 1 ? 8 : elem_size <= 1024 ? 4 : 1;
        if (new_cap < min_cap) new_cap = min_cap;
    }
    usize bytes;
    // Checked here so that RawVec::grow can repeat this multiplication unchecked.
    if (__builtin_mul_overflow(new_cap, elem_size, &bytes)) return Err(TryReserveError::capacity_overflow());
    return Ok(new_cap);
}

u8* grow_block(u8* ptr, usize old_bytes, usize new_bytes, usize align) {
    // Zero old bytes means `ptr` is null or dangling, so it must not reach realloc.
    if (old_bytes != 0) return __kelp_realloc(ptr, old_bytes, align, new_bytes);
    // Non-null, because callers read null as allocator failure.
    if (new_bytes == 0) return reinterpret_cast<u8*>(align);
    return __kelp_alloc(new_bytes, align);
}

void capacity_overflow(Location loc) { core::panicking::panic("capacity overflow", loc); }

void shrink_larger(Location loc) { core::panicking::panic("Tried to shrink to a larger capacity", loc); }

usize array_bytes(usize count, usize elem_size) {
    usize bytes;
    if (__builtin_mul_overflow(count, elem_size, &bytes)) capacity_overflow();
    return bytes;
}

}  // namespace kelp::alloc::raw_vec::detail
