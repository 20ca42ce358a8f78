// Threads: spawning and joining, handles and the calling thread's operations, thread-local
// variables, and whether the calling thread is panicking.
#pragma once

#include "std/src/thread/handle.h"
#include "std/src/thread/local.h"
#include "std/src/thread/panicking.h"
#include "std/src/thread/spawn.h"
