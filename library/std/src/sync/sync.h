// Synchronisation: locks owning their data (`Mutex`, `RwLock`), condition variables, one-time
// initialisation (`Once`; the cells are in std/src/lazy), barriers and channels (`mpsc`).
#pragma once

#include "std/src/sync/barrier.h"
#include "std/src/sync/condvar.h"
#include "std/src/sync/mpsc/mpsc.h"
#include "std/src/sync/mutex.h"
#include "std/src/sync/once.h"
#include "std/src/sync/rwlock.h"
