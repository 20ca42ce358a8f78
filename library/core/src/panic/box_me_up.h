// `BoxMeUp`: how the unwinder takes a panic's payload out of the frame that started the panic.
#pragma once

#include "core/src/any/any.h"

namespace kelp::core::panic {

// An owned type-erased value passed as its two words across the C-level panic entry points;
// the receiver owns it and rebuilds a `Box<Any>` from it.
struct RawPayload {
    void* data;
    const any::AnyVTable* vtable;
};

// The payload of a panic in progress. Implementations live on the panicking frame's stack.
class BoxMeUp {
public:
    // Moves the payload into a new heap object and hands over its ownership; the implementor is
    // left empty. Called at most once, when unwinding starts.
    virtual RawPayload take_box() = 0;
    // A borrowed view of the payload (formatting it first where that is deferred).
    virtual any::AnyRef get() = 0;

protected:
    ~BoxMeUp() = default;
};

}  // namespace kelp::core::panic
