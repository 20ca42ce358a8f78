#include <cxxabi.h>

#include <cstddef>
#include <cstring>

#include "panic_unwind/src/panic_unwind.h"

namespace kelp::panic_unwind {

namespace {

// Runs when a foreign runtime deletes the exception (a C++ `catch (...)` that does not rethrow).
void exception_cleanup(_Unwind_Reason_Code, Exception* e) {
    {
        Box<Any> payload = Box<Any>::from_raw(e->payload_data, e->payload_vtable);
        __kelp_dealloc(reinterpret_cast<u8*>(e), sizeof(Exception), alignof(Exception));
    }
    __kelp_drop_panic();
}

// The deletion at the end of a C++ `catch (...)` boundary whose payload was taken out.
void taken_cleanup(_Unwind_Reason_Code, Exception* e) {
    __kelp_dealloc(reinterpret_cast<u8*>(e), sizeof(Exception), alignof(Exception));
}

// libstdc++'s exception header (the Itanium C++ ABI's `__cxa_exception` on x86-64), mirrored
// only to find where its unwinder header sits. For a foreign exception the runtime records
// "the header that would end where the unwinder header ends", never reading its other fields.
struct CxxExceptionHeader {
    void* exception_type;
    void (*exception_destructor)(void*);
    void (*unexpected_handler)();
    void (*terminate_handler)();
    CxxExceptionHeader* next_exception;
    int handler_count;
    int handler_switch_value;
    const unsigned char* action_record;
    const unsigned char* language_specific_data;
    usize catch_temp;
    void* adjusted_ptr;
    _Unwind_Exception unwind_header;
};
static_assert(offsetof(CxxExceptionHeader, unwind_header) + sizeof(_Unwind_Exception) == sizeof(CxxExceptionHeader));

}  // namespace

u32 real_imp::panic(Box<Any> payload) {
    auto* e = reinterpret_cast<Exception*>(__kelp_alloc(sizeof(Exception), alignof(Exception)));
    if (e == nullptr) alloc::alloc::handle_alloc_error({sizeof(Exception), alignof(Exception)});
    ::std::memset(e, 0, sizeof *e);
    e->exception_class = KELP_EXCEPTION_CLASS;
    e->exception_cleanup = exception_cleanup;
    e->payload_vtable = payload.vtable();
    e->payload_data = payload.into_raw();
    return static_cast<u32>(_Unwind_RaiseException(reinterpret_cast<_Unwind_Exception*>(e)));
}

Box<Any> real_imp::cleanup(void* exception) {
    auto* e = static_cast<Exception*>(exception);
    if (e->exception_class != KELP_EXCEPTION_CLASS) {
        _Unwind_DeleteException(static_cast<_Unwind_Exception*>(exception));
        __kelp_foreign_exception();
    }
    Box<Any> payload = Box<Any>::from_raw(e->payload_data, e->payload_vtable);
    __kelp_dealloc(reinterpret_cast<u8*>(e), sizeof(Exception), alignof(Exception));
    return payload;
}

}  // namespace kelp::panic_unwind

extern "C" {

kelp::u32 __kelp_start_panic(kelp::core::panic::BoxMeUp* payload) {
    kelp::core::panic::RawPayload raw = payload->take_box();
    return kelp::panic_unwind::real_imp::panic(kelp::Box<kelp::Any>::from_raw(raw.data, raw.vtable));
}

void* const* __kelp_cxx_caught_exceptions() {
    // `__cxa_eh_globals` starts with the caught-exception list.
    return reinterpret_cast<void* const*>(abi::__cxa_get_globals());
}

kelp::core::panic::RawPayload __kelp_take_caught_panic() {
    using namespace kelp::panic_unwind;
    auto* header = *reinterpret_cast<CxxExceptionHeader* const*>(abi::__cxa_get_globals());
    auto* e = reinterpret_cast<Exception*>(&header->unwind_header);
    if (e->exception_class != KELP_EXCEPTION_CLASS) __kelp_foreign_exception();
    kelp::core::panic::RawPayload payload{e->payload_data, e->payload_vtable};
    e->exception_cleanup = taken_cleanup;
    return payload;
}

kelp::core::panic::RawPayload __kelp_panic_cleanup(void* exception) {
    kelp::Box<kelp::Any> payload = kelp::panic_unwind::real_imp::cleanup(exception);
    const kelp::core::any::AnyVTable* vt = payload.vtable();
    return {payload.into_raw(), vt};
}
}
