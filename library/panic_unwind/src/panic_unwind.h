// The unwinding panic strategy: a panic becomes a platform exception of this runtime's class,
// raised with the system unwinder, and is turned back into its payload at a catch boundary.
#pragma once

#include <unwind.h>

#include "alloc/src/boxed/boxed.h"
#include "core/src/panic/box_me_up.h"

namespace kelp::panic_unwind {

// "TEM\0KELP", most significant byte first: the class of every exception this runtime raises.
inline constexpr u64 KELP_EXCEPTION_CLASS = 0x54454D004B454C50ull;

// The exception object: the unwinder's 64-byte header, then the payload's two words.
struct Exception {
    u64 exception_class;
    void (*exception_cleanup)(_Unwind_Reason_Code, Exception*);
    usize private_[6];
    void* payload_data;
    const core::any::AnyVTable* payload_vtable;
};
static_assert(sizeof(Exception) == 80);

namespace real_imp {
// Raises `payload` as an exception. Returns only when the unwinder refuses to unwind (no frame
// catches it: _URC_END_OF_STACK), with the unwinder's reason code.
u32 panic(Box<Any> payload);
// The payload of a caught exception; frees the exception object. A foreign exception is
// deleted and ends the process ("Kelp cannot catch foreign exceptions").
Box<Any> cleanup(void* exception);
}  // namespace real_imp

}  // namespace kelp::panic_unwind

extern "C" {
// Takes the payload out of `payload` and raises it; returns the reason code if unwinding could
// not start.
KELP_API kelp::u32 __kelp_start_panic(kelp::core::panic::BoxMeUp* payload);
// `real_imp::cleanup` for catch boundaries: the caller owns the returned payload.
KELP_API kelp::core::panic::RawPayload __kelp_panic_cleanup(void* exception);
// For a C++ `catch (...)` boundary, inside its handler: the payload of the panic the C++ runtime
// holds as caught (the caller owns it); the exception object is marked so that the runtime's
// deletion at the end of the handler frees it without a word. A foreign exception ends the
// process ("Kelp cannot catch foreign exceptions").
KELP_API kelp::core::panic::RawPayload __kelp_take_caught_panic();
// This thread's C++ caught-exception list: the head is null outside every C++ handler. (A
// foreign exception caught inside another handler makes the C++ runtime terminate.)
KELP_API void* const* __kelp_cxx_caught_exceptions();
// The personality routine named by the unwind information of every Kelp frame with landing pads.
KELP_API _Unwind_Reason_Code kelp_eh_personality(int version, _Unwind_Action actions, kelp::u64 exception_class,
                                                 _Unwind_Exception* exception_object, _Unwind_Context* context);
// Fatal endings: a foreign runtime deleted a panic / a catch boundary received a foreign exception.
[[noreturn]] KELP_API void __kelp_drop_panic();
[[noreturn]] KELP_API void __kelp_foreign_exception();
}
