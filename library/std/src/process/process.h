// Ending the process: `exit` after the runtime's clean-up, `abort` at once.
#pragma once

#include "std/src/process/abort.h"
#include "std/src/process/exit.h"
