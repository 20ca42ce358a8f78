/*
 * Renders a PanicInfo for people and for debugging. Display prefers the message, falls back to a
 * payload holding a `str`, and ends with the location in either case; KELP_TRY stops at the first
 * failed write. Debug never shows the payload's value.
 */
#include "core/src/panic/panic_info.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/fmt.h"

namespace kelp::core::fmt {

namespace {
// A type-erased value shows only that it is one.
Result any_debug(const void*, Formatter& f) { return f.debug_struct("Any").finish_non_exhaustive(); }

// `p` is an `Arguments` pointer with its type erased to suit `DebugValue`; null stands for an
// absent message.
Result message_debug(const void* p, Formatter& f) {
    const auto* message = static_cast<const Arguments*>(p);
    if (message == nullptr) return f.write_str("None");
    return f.debug_tuple("Some").field(*message).finish();
}
}  // namespace

Result Display<panic::PanicInfo>::fmt(const panic::PanicInfo& info, Formatter& f) {
    KELP_TRY(f.write_str("panicked at "));
    if (auto message = info.message()) {
        KELP_TRY(KELP_WRITE(f, "'{}', ", *message));
    } else if (auto text = info.payload().downcast_ref<::kelp::str>()) {
        KELP_TRY(KELP_WRITE(f, "'{}', ", *text));
    }
    // The unwrap cannot fail, since `location()` wraps a reference in every case.
    return KELP_WRITE(f, "{}", info.location().unwrap());
}

Result Debug<panic::PanicInfo>::fmt(const panic::PanicInfo& info, Formatter& f) {
    auto message = info.message();
    return f.debug_struct("PanicInfo")
        .field_dyn("payload", detail::DebugValue{nullptr, any_debug})
        .field_dyn("message", detail::DebugValue{message ? &*message : nullptr, message_debug})
        .field("location", info.location().unwrap())
        .finish();
}

}  // namespace kelp::core::fmt
