// Copying a reader to a writer.
#pragma once

#include "std/src/io/streams.h"

namespace kelp::std::io {

// Copies everything from the reader to the writer and returns the byte count. Reads failing with
// `Interrupted` are repeated; any other error ends the copy (the bytes already written stay).
KELP_API Result<u64> copy(Read& reader, Write& writer);

// The portable copy loop behind `copy`: an 8192-byte stack buffer, never allocating.
KELP_API Result<u64> generic_copy(Read& reader, Write& writer);

}  // namespace kelp::std::io
