/*
 * Formats the panics for Vec's position checks, which run before any element moves, so a failed
 * check leaves the vector unchanged.
 */
#include "alloc/src/vec/vec.h"

namespace kelp::alloc::vec::detail {

using core::panicking::detail::panic_usize2;

// Index == len passes the caller's check and appends: with len 3, only 4 and up fail.
void insert_fail(usize index, usize len, Location loc) {
    panic_usize2("insertion index (is ", index, ") should be <= len (is ", len, ")", loc);
}
// On an empty vector even index 0 ends here.
void remove_fail(usize index, usize len, Location loc) {
    panic_usize2("removal index (is ", index, ") should be < len (is ", len, ")", loc);
}
void swap_remove_fail(usize index, usize len, Location loc) {
    panic_usize2("swap_remove index (is ", index, ") should be < len (is ", len, ")", loc);
}
void split_off_fail(usize at, usize len, Location loc) {
    panic_usize2("`at` split index (is ", at, ") should be <= len (is ", len, ")", loc);
}

}  // namespace kelp::alloc::vec::detail
