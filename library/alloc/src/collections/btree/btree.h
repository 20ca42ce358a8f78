// The ordered map of the heap layer: `BTreeMap` with its iterators and entries.
#pragma once

#include "alloc/src/collections/btree/map.h"
