// Characters (Unicode scalar values): checked conversion from integers, encoded lengths,
// UTF-8 and UTF-16 encoding, and decoding of UTF-16.
#pragma once

#include "core/src/char/convert.h"
#include "core/src/char/decode.h"
#include "core/src/char/encode.h"
