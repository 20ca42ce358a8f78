// Input and output: the error type, the stream interfaces with their provided operations and
// adapters, in-memory streams (`Cursor`, `VecWriter`), the trivial streams, copying, the
// buffered streams and the standard streams with the print macros.
#pragma once

#include "std/src/io/buffered/buffered.h"
#include "std/src/io/copy.h"
#include "std/src/io/cursor.h"
#include "std/src/io/error.h"
#include "std/src/io/impls.h"
#include "std/src/io/io_slice.h"
#include "std/src/io/stdio.h"
#include "std/src/io/streams.h"
#include "std/src/io/util.h"

namespace kelp {
namespace io = std::io;
}
