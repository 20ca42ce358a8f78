// `PanicInfo`: what a panic hook is told about a panic (payload, message, location).
#pragma once

#include "core/src/any/any.h"
#include "core/src/panic/location.h"

namespace kelp::core::fmt {
class Arguments;
}

namespace kelp::core::panic {

class PanicInfo {
public:
    // A panic with an optional message; the payload is a placeholder `Unit` until it is set.
    static PanicInfo internal_constructor(const fmt::Arguments* message, const Location& location) {
        return PanicInfo(message, location);
    }
    void set_payload(any::AnyRef payload) { payload_ = payload; }

    // The panic's value: a `::kelp::str` or a `String` for panics with a message, else whatever
    // value the panic was started with.
    any::AnyRef payload() const { return payload_; }
    // The formatted message, absent for panics started with a plain value.
    Option<const fmt::Arguments&> message() const {
        return message_ ? Option<const fmt::Arguments&>(*message_) : Option<const fmt::Arguments&>();
    }
    // Always present in this implementation.
    Option<const Location&> location() const { return Option<const Location&>(*location_); }

private:
    static constexpr Unit NO_PAYLOAD{};
    PanicInfo(const fmt::Arguments* message, const Location& location)
        : payload_(any::AnyRef::of(NO_PAYLOAD)), message_(message), location_(&location) {}
    any::AnyRef payload_;
    const fmt::Arguments* message_;
    const Location* location_;
};

}  // namespace kelp::core::panic

namespace kelp::core::fmt {
// "panicked at '{message}', {location}"; without a message, the payload if it is text, else
// just "panicked at {location}".
template <>
struct Display<panic::PanicInfo> {
    KELP_API static result::Result<Unit, Error> fmt(const panic::PanicInfo& info, Formatter& f);
};
// PanicInfo { payload: Any { .. }, message: Some(...) / None, location: Location { .. } }.
template <>
struct Debug<panic::PanicInfo> {
    KELP_API static result::Result<Unit, Error> fmt(const panic::PanicInfo& info, Formatter& f);
};
}  // namespace kelp::core::fmt

namespace kelp {
using core::panic::PanicInfo;
}
