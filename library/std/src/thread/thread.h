// Threads and per-thread state.
#pragma once

#include "std/src/thread/panicking.h"
