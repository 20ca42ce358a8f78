/*
 * Keeps the boxing, the freeing and the two panics of the condition variable out of line; a
 * moved-from object has a null box, which its destructor passes over.
 */
#include "std/src/sys_common/condvar.h"

#include "std/src/panicking/panicking.h"
#include "std/src/sys_common/platform_box.h"

namespace kelp::std::sys_common::condvar {

using Platform = sys::unix::condvar::Condvar;

void detail::two_mutexes() { panicking::begin_panic("attempted to use a condition variable with two mutexes"); }
void detail::moved_from_condvar() { panicking::begin_panic("use of a moved-from condition variable"); }

Condvar::Condvar() : inner_(platform_box::new_<Platform>()) {}

Condvar::~Condvar() { platform_box::delete_(inner_); }

}  // namespace kelp::std::sys_common::condvar
