/*
 * Allocates and frees the boxed platform mutex and raises the moved-from panic; after a move the
 * box pointer is null, so destruction does nothing.
 */
#include "std/src/sys_common/mutex.h"

#include "std/src/panicking/panicking.h"
#include "std/src/sys_common/platform_box.h"

namespace kelp::std::sys_common::mutex {

using sys::unix::mutex::Mutex;

void detail::moved_from_mutex() { panicking::begin_panic("use of a moved-from mutex"); }

MovableMutex::MovableMutex() : inner_(platform_box::new_<Mutex>()) {}

MovableMutex::~MovableMutex() { platform_box::delete_(inner_); }

}  // namespace kelp::std::sys_common::mutex
