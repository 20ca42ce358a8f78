// Panics of the OS layer: the panic hook, the panic counts, the hand-over to the unwinder, and
// the catch boundary `try_` that turns a panic back into its payload.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "alloc/src/boxed/box_fn.h"
#include "alloc/src/boxed/boxed.h"
#include "core/src/meta/meta.h"
#include "core/src/panic/panic.h"
#include "core/src/panicking/panicking.h"
#include "std/src/panicking/panic_count.h"
#include "std/src/sys_common/backtrace.h"

namespace kelp::std::panicking::detail {
// Where `__kelp_try` leaves a panic that unwound out of f: its payload (owned by the caller from
// then on) and a flag; `panicked` stays as the caller set it (0) when f returns.
struct CaughtPanic {
    core::panic::RawPayload payload;
    u32 panicked;
};
}  // namespace kelp::std::panicking::detail

extern "C" {
// The catch boundary: calls f(data) and returns with the return registers as f left them, so
// that a value of up to two words comes back in registers. When a panic unwinds out of f it
// stores the payload in `*caught` and sets `caught->panicked` instead. The panic counts stay
// raised: `try_` lowers them. A foreign exception reaching it ends the process. Called through
// the GOT, not a PLT stub.
#if defined(__clang__)
#define KELP_NOPLT
#else
#define KELP_NOPLT __attribute__((noplt))
#endif
KELP_API KELP_NOPLT void __kelp_try(void (*f)(void*), void* data, kelp::std::panicking::detail::CaughtPanic* caught);
#undef KELP_NOPLT
// For a C++ `catch (...)` boundary, inside its handler: the payload of the panic the C++ runtime
// holds as caught (the caller owns it); the runtime's deletion at the end of the handler then
// frees the exception object quietly. A foreign exception ends the process.
KELP_API kelp::core::panic::RawPayload __kelp_take_caught_panic();
// This thread's C++ caught-exception list: its head is null outside every C++ handler.
KELP_API void* const* __kelp_cxx_caught_exceptions();
}

namespace kelp::std::panicking {

// A panic hook: called with every panic's information before unwinding starts, possibly from
// several threads at once.
using Hook = BoxFn<void(const PanicInfo&)>;

// Replaces the panic hook (an empty one restores the default); the old one is dropped after the
// hook lock is released. Panics with "cannot modify the panic hook from a panicking thread" when
// this thread is panicking.
KELP_API void set_hook(Hook hook);
// Restores the default hook and returns the one that was installed (the default hook itself
// when none was). Panics like `set_hook`.
KELP_API Hook take_hook();
// Writes "thread '{name}' panicked at '{message}', {location}" and a line feed to standard
// error, then a backtrace or, once per process, the hint about KELP_BACKTRACE.
KELP_API void default_hook(const PanicInfo& info);

// Counts the panic, runs the hook and starts unwinding. A panic raised while this thread is
// already unwinding runs the hook and then aborts the process; a third nested one aborts at once.
[[noreturn]] KELP_API void kelp_panic_with_hook(core::panic::BoxMeUp& payload, const core::fmt::Arguments* message,
                                                const Location& loc);

namespace detail {
// Aborts the process: the payload of a panic was asked for after it was taken.
[[noreturn]] KELP_API void payload_taken_twice();

// The payload of `begin_panic`: the value itself, taken once.
template <class A>
class PanicPayload final : public core::panic::BoxMeUp {
public:
    explicit PanicPayload(A value) : inner_(::std::move(value)) {}
    core::panic::RawPayload take_box() override {
        if (inner_.is_none()) payload_taken_twice();
        Box<Any> b = Box<Any>::new_(inner_.take().unwrap_unchecked());
        const core::any::AnyVTable* vt = b.vtable();
        return {b.into_raw(), vt};
    }
    core::any::AnyRef get() override {
        if (inner_.is_none()) payload_taken_twice();
        return core::any::AnyRef::of(*inner_);
    }

private:
    Option<A> inner_;
};
}  // namespace detail

// Panics with the formatted message, as `core::panicking::panic_fmt`.
[[noreturn]] KELP_API void begin_panic_fmt(const core::fmt::Arguments& args, Location loc = Location::caller());

// Panics with the text itself as payload and no message.
[[noreturn]] KELP_API void begin_panic(::kelp::str msg, Location loc = Location::caller());
// Panics with `value` itself as payload and no message. (Text literals go to the overload above,
// so that their payload is a `::kelp::str`; an owned `String` stays one, since a view of it would
// dangle once unwinding drops it.)
template <class A>
    requires(!::std::is_same_v<A, ::kelp::str> && !::std::is_same_v<A, const char*>)
[[noreturn]] void begin_panic(A value, Location loc = Location::caller()) {
    struct Panic {
        A* value;
        const Location* loc;
    } p{&value, &loc};
    __kelp_end_short_backtrace(
        [](void* data) {
            auto* p = static_cast<Panic*>(data);
            detail::PanicPayload<A> payload(::std::move(*p->value));
            kelp_panic_with_hook(payload, nullptr, *p->loc);
        },
        &p);
    __builtin_unreachable();
}

// Restarts unwinding with `payload` without running the hook and without the nested-panic
// limits (the counts still rise).
[[noreturn]] KELP_API void kelp_panic_without_hook(Box<Any> payload);


namespace detail {
template <class R>
using TryValue = ::std::conditional_t<::std::is_void_v<R>, Unit, R>;

#if defined(__cpp_exceptions)
// Where this thread's C++ caught-exception list starts, once asked for (it lives as long as the
// thread).
inline constinit thread_local void* const* cxx_caught_exceptions = nullptr;

// Whether this thread is inside a C++ catch handler. The C++ runtime terminates when a `catch`
// receives a foreign exception there, so such boundaries go through the trampoline. (Handlers
// entered later, inside the boundary, have ended by the time a panic that left them reaches it:
// unwinding out of a handler ends it.)
inline bool inside_cxx_handler() {
    void* const* head = cxx_caught_exceptions;
    if (KELP_UNLIKELY(head == nullptr)) cxx_caught_exceptions = head = __kelp_cxx_caught_exceptions();
    return *head != nullptr;
}

// The boundary as a C++ `try`: free on the way through, and f inlines. The handler takes the
// payload out before the C++ runtime deletes the exception at its end. (When C++ rules prove
// that nothing leaves f -- every panic in it would leave a destructor during unwinding or a
// `noexcept` function, both fatal -- g++ drops the handler; the first panic then finds no
// catching frame and ends the process with "failed to initiate panic" instead of the
// double-panic report.)
template <class Out, class Fn>
Out try_catch(Fn& f) {
    try {
        if constexpr (::std::is_void_v<::kelp::core::meta::call_result<Fn&>>) {
            f();
            return Out::from_ok(Unit{});
        } else {
            return Out::from_ok(f());
        }
    } catch (...) {
        core::panic::RawPayload p = __kelp_take_caught_panic();
        panic_count::decrease();
        return Out::from_err(Box<Any>::from_raw(p.data, p.vtable));
    }
}
#endif

// Values that x86-64 returns in registers: trivially copied and destroyed, at most two words.
template <class S>
inline constexpr bool IN_REGISTERS = ::std::is_trivially_copy_constructible_v<S> &&
                                     ::std::is_trivially_destructible_v<S> && sizeof(S) <= 16;
}  // namespace detail

// Calls f(); its value, or the payload of a panic that unwound out of it. Destructors of the
// frames between the panic and this call have run.
template <class F>
auto try_(F&& f) -> Result<detail::TryValue<::kelp::core::meta::call_result<F&>>, Box<Any>> {
    using R = ::kelp::core::meta::call_result<F&>;
    using T = detail::TryValue<R>;
    // A returned reference is kept as a pointer.
    using Stored = ::std::conditional_t<::kelp::core::meta::is_reference<T>, ::std::remove_reference_t<T>*, T>;
    using Fn = ::std::remove_reference_t<F>;
#if defined(__cpp_exceptions)
    if (KELP_LIKELY(!detail::inside_cxx_handler())) return detail::try_catch<Result<T, Box<Any>>>(f);
#endif
    detail::CaughtPanic caught;
    caught.panicked = 0;
    auto call = [](Fn& fn) -> Stored {
        if constexpr (::std::is_void_v<R>) {
            fn();
            return Stored{};
        } else if constexpr (::kelp::core::meta::is_reference<T>) {
            return &fn();
        } else {
            return fn();
        }
    };
    if constexpr (detail::IN_REGISTERS<Stored>) {
        // The closure's value passes through the trampoline in the return registers.
        using Closure = Stored (*)(void*);
        Closure closure = [](void* p) -> Stored { return decltype(call)()(*static_cast<Fn*>(p)); };
        // (Through `void (*)()`, the one cast between function types that no compiler warns about.)
        auto boundary = reinterpret_cast<Stored (*)(Closure, void*, detail::CaughtPanic*)>(
            reinterpret_cast<void (*)()>(&__kelp_try));
        Stored value = boundary(closure, &f, &caught);
        if (KELP_UNLIKELY(caught.panicked != 0)) {
            panic_count::decrease();
            return Err(Box<Any>::from_raw(caught.payload.data, caught.payload.vtable));
        }
        if constexpr (::kelp::core::meta::is_reference<T>) return Result<T, Box<Any>>::from_ok(*value);
        else return Result<T, Box<Any>>::from_ok(value);
    } else {
        struct Data {
            Fn* f;
            alignas(Stored) unsigned char slot[sizeof(Stored)];
        };
        Data d;
        d.f = &f;
        __kelp_try(
            [](void* p) {
                Data& data = *static_cast<Data*>(p);
                ::new (static_cast<void*>(data.slot)) Stored(decltype(call)()(*data.f));
            },
            &d, &caught);
        if (KELP_UNLIKELY(caught.panicked != 0)) {
            panic_count::decrease();
            return Err(Box<Any>::from_raw(caught.payload.data, caught.payload.vtable));
        }
        Stored* value = ::std::launder(reinterpret_cast<Stored*>(d.slot));
        if constexpr (::kelp::core::meta::is_reference<T>) {
            return Result<T, Box<Any>>::from_ok(**value);
        } else {
            Result<T, Box<Any>> out = Result<T, Box<Any>>::from_ok(::std::move(*value));
            value->~Stored();
            return out;
        }
    }
}

}  // namespace kelp::std::panicking

extern "C" {
// The last library frame before the unwinder: raises the payload; if unwinding cannot start,
// ends the process with "failed to initiate panic, error {code}".
[[noreturn]] KELP_API void kelp_panic(kelp::core::panic::BoxMeUp* payload);
}
