/*
 * Raises the panics that end `RWLock`'s failure paths; `read_failed` and `write_failed` release a
 * granted lock before calling in here.
 */
#include "std/src/sys/unix/rwlock.h"

#include "std/src/panicking/panicking.h"

namespace kelp::std::sys::unix::rwlock::detail {

void read_would_deadlock() { panicking::begin_panic("rwlock read lock would result in deadlock"); }
void max_readers() { panicking::begin_panic("rwlock maximum reader count exceeded"); }
void write_would_deadlock() { panicking::begin_panic("rwlock write lock would result in deadlock"); }

}  // namespace kelp::std::sys::unix::rwlock::detail
