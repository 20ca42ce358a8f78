// Integer numbers: parsing (`from_str_radix`, `FromStr`), checked conversions (`try_from`), the
// non-zero integer types and the errors of all of these.
#pragma once

#include "core/src/num/convert.h"
#include "core/src/num/error.h"
#include "core/src/num/nonzero.h"
#include "core/src/num/parse.h"
