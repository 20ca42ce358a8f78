#include "std/src/process/abort.h"

#include <cstdlib>

namespace kelp::std::process {

void abort() { ::std::abort(); }

}  // namespace kelp::std::process
