/*
 * Holds the texts of the non-template receive errors and the panic raised by moved-from channel
 * handles. Display goes through the description functions, so both give the same words, while
 * Debug writes the bare variant name.
 */
#include "std/src/sync/mpsc/mpsc.h"

namespace kelp::std::sync::mpsc {

::kelp::str RecvError::description() const { return "receiving on a closed channel"; }

::kelp::str description(TryRecvError e) {
    // Disconnected shares its text with RecvError, as both mean an empty channel with no senders
    // left.
    return e == TryRecvError::Empty ? ::kelp::str("receiving on an empty channel")
                                    : ::kelp::str("receiving on a closed channel");
}

::kelp::str description(RecvTimeoutError e) {
    return e == RecvTimeoutError::Timeout ? ::kelp::str("timed out waiting on channel")
                                          : ::kelp::str("channel is empty and sending half is closed");
}

}  // namespace kelp::std::sync::mpsc

namespace kelp::core::fmt {

using namespace std::sync::mpsc;

Result Display<RecvError>::fmt(RecvError e, Formatter& f) { return f.pad(e.description()); }
Result Display<TryRecvError>::fmt(TryRecvError e, Formatter& f) { return f.pad(description(e)); }
Result Debug<TryRecvError>::fmt(TryRecvError e, Formatter& f) {
    return f.write_str(e == TryRecvError::Empty ? ::kelp::str("Empty") : ::kelp::str("Disconnected"));
}
Result Display<RecvTimeoutError>::fmt(RecvTimeoutError e, Formatter& f) { return f.pad(description(e)); }
Result Debug<RecvTimeoutError>::fmt(RecvTimeoutError e, Formatter& f) {
    return f.write_str(e == RecvTimeoutError::Timeout ? ::kelp::str("Timeout") : ::kelp::str("Disconnected"));
}

}  // namespace kelp::core::fmt

namespace kelp::std::sync::mpsc::detail {

// Reached when a handle's raw channel pointer is null, which is how a move leaves its source.
// Passing "Sender" gives "use of a moved-from Sender".
void moved_from(::kelp::str what) { KELP_PANIC("use of a moved-from {}", what); }

}  // namespace kelp::std::sync::mpsc::detail
