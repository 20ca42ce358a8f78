// Panics of the OS layer: the panic counts, the hand-over to the unwinder, and the catch
// boundary `try_` that turns a panic back into its payload.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "alloc/src/boxed/boxed.h"
#include "core/src/panic/panic.h"
#include "core/src/panicking/panicking.h"
#include "std/src/panicking/panic_count.h"

namespace kelp::std::panicking {

// Panics with the text itself as payload and no message.
[[noreturn]] KELP_API void begin_panic(::kelp::str msg, Location loc = Location::caller());

// Restarts unwinding with `payload` without running the hook and without the nested-panic
// limits (the counts still rise).
[[noreturn]] KELP_API void kelp_panic_without_hook(Box<Any> payload);

// Calls f(data) inside a catch boundary: None when it returned, else the payload of the panic
// that left it (the panic counts are lowered again). The erased core of `try_`.
KELP_API Option<Box<Any>> try_erased(void (*f)(void*), void* data);

namespace detail {
template <class R>
using TryValue = ::std::conditional_t<::std::is_void_v<R>, Unit, R>;
}

// Calls f(); its value, or the payload of a panic that unwound out of it. Destructors of the
// frames between the panic and this call have run.
template <class F>
auto try_(F&& f) -> Result<detail::TryValue<::std::invoke_result_t<F&>>, Box<Any>> {
    using R = ::std::invoke_result_t<F&>;
    using T = detail::TryValue<R>;
    struct Data {
        ::std::remove_reference_t<F>* f;
        alignas(T) unsigned char slot[sizeof(T)];
    };
    Data d;
    d.f = &f;
    Option<Box<Any>> caught = try_erased(
        [](void* p) {
            Data& data = *static_cast<Data*>(p);
            if constexpr (::std::is_void_v<R>) {
                (*data.f)();
                ::new (static_cast<void*>(data.slot)) T{};
            } else {
                ::new (static_cast<void*>(data.slot)) T((*data.f)());
            }
        },
        &d);
    if (caught.is_some()) return Err(::std::move(caught).unwrap());
    T* value = ::std::launder(reinterpret_cast<T*>(d.slot));
    Result<T, Box<Any>> out = Ok(::std::move(*value));
    value->~T();
    return out;
}

}  // namespace kelp::std::panicking

extern "C" {
// The last library frame before the unwinder: raises the payload; if unwinding cannot start,
// ends the process with "failed to initiate panic, error {code}".
[[noreturn]] KELP_API void kelp_panic(kelp::core::panic::BoxMeUp* payload);
}
