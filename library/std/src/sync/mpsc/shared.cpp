#include "std/src/sync/mpsc/shared.h"

#include <sched.h>

namespace kelp::std::sync::mpsc::shared::detail {

void snooze(u32& step) {
    if (step < 6) {
        for (u32 i = 0; i < (1u << step); ++i) __builtin_ia32_pause();
    } else {
        ::sched_yield();
    }
    if (step < 10) ++step;
}

}  // namespace kelp::std::sync::mpsc::shared::detail
