#include "core/src/panic/panic_info.h"

#include "core/src/fmt/fmt.h"

namespace kelp::core::fmt {

Result Display<panic::PanicInfo>::fmt(const panic::PanicInfo& info, Formatter& f) {
    KELP_TRY(f.write_str("panicked at "));
    if (auto message = info.message()) {
        KELP_TRY(KELP_WRITE(f, "'{}', ", *message));
    } else if (auto text = info.payload().downcast_ref<::kelp::str>()) {
        KELP_TRY(KELP_WRITE(f, "'{}', ", *text));
    }
    return KELP_WRITE(f, "{}", info.location().unwrap());
}

Result Debug<panic::PanicInfo>::fmt(const panic::PanicInfo& info, Formatter& f) {
    // TODO(builders): the debug-struct builder, which also gives the multi-line `{:#?}` form.
    KELP_TRY(f.write_str("PanicInfo { payload: Any { .. }, message: "));
    if (auto message = info.message())
        KELP_TRY(KELP_WRITE(f, "Some({})", *message));
    else
        KELP_TRY(f.write_str("None"));
    return KELP_WRITE(f, ", location: {:?} }}", info.location().unwrap());
}

}  // namespace kelp::core::fmt
