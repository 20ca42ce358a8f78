// Characters (Unicode scalar values): checked conversion from integers, encoded lengths,
// UTF-8 and UTF-16 encoding, decoding of UTF-16, Unicode classification, case mapping and escapes.
#pragma once

#include "core/src/char/convert.h"
#include "core/src/char/decode.h"
#include "core/src/char/digit.h"
#include "core/src/char/encode.h"
#include "core/src/char/escape.h"
#include "core/src/char/methods.h"
#include "core/src/char/parse.h"
