// The decision logic of the personality routine, separated from the unwinder's context so that
// it can be exercised on synthetic tables.
#pragma once

#include <unwind.h>

#include "panic_unwind/src/dwarf/dwarf.h"

namespace kelp::panic_unwind::detail {

struct Decision {
    _Unwind_Reason_Code code;
    usize lpad;  // where to resume, when code is _URC_INSTALL_CONTEXT
};

// What the personality routine answers for a frame: `ip` is the unwinder's address and
// `ip_before_insn` its flag (set for signal frames, whose ip is exact); `frame.ip` is ignored.
Decision decide(int version, _Unwind_Action actions, const u8* lsda, usize ip, int ip_before_insn,
                dwarf::eh::FrameContext frame);

}  // namespace kelp::panic_unwind::detail
