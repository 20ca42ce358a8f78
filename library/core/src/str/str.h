// The text module: the `str` view, UTF-8 validation and decoding, character and UTF-16
// iterators, the lossy view of arbitrary bytes, the slicing panics, and searching by pattern.
#pragma once

#include "core/src/str/converts.h"
#include "core/src/str/error.h"
#include "core/src/str/escape.h"
#include "core/src/str/iter.h"
#include "core/src/str/lossy.h"
#include "core/src/str/parse.h"
#include "core/src/str/pattern.h"
#include "core/src/str/search.h"
#include "core/src/str/str_type.h"
#include "core/src/str/validations.h"
