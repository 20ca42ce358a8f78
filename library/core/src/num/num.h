// Numbers from text and between types: integer parsing (`from_str_radix`, `FromStr`), float
// parsing (`FromStr` for f32 and f64), checked conversions (`try_from`), the non-zero integer types
// and the errors of all of these.
#pragma once

#include "core/src/num/convert.h"
#include "core/src/num/dec2flt/dec2flt.h"
#include "core/src/num/error.h"
#include "core/src/num/nonzero.h"
#include "core/src/num/parse.h"
