// Slices of any element type: byte search.
#pragma once

#include "core/src/slice/memchr.h"
