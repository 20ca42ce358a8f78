#include "std/src/panicking/panicking.h"

#include "panic_unwind/src/panic_unwind.h"
#include "std/src/sys_common/util.h"

extern "C" kelp::u32 __kelp_try(void (*f)(void*), void* data, kelp::core::panic::RawPayload* out);

namespace kelp::std::panicking {

namespace {

// The payload of `kelp_panic_without_hook`: an already boxed value.
class RewrapBox final : public core::panic::BoxMeUp {
public:
    explicit RewrapBox(Box<Any> b) : b_(::std::move(b)) {}
    core::panic::RawPayload take_box() override {
        const core::any::AnyVTable* vt = b_.vtable();
        return {b_.into_raw(), vt};
    }
    core::any::AnyRef get() override { return b_.as_ref(); }

private:
    Box<Any> b_;
};

}  // namespace

void begin_panic(::kelp::str msg, Location loc) { core::panicking::detail::report_and_abort(&msg, 1, loc); }

void kelp_panic_without_hook(Box<Any> payload) {
    panic_count::increase();
    RewrapBox rewrap(::std::move(payload));
    kelp_panic(&rewrap);
}

Option<Box<Any>> try_erased(void (*f)(void*), void* data) {
    core::panic::RawPayload raw;
    if (KELP_LIKELY(__kelp_try(f, data, &raw) == 0)) return None;
    panic_count::decrease();
    return Some(Box<Any>::from_raw(raw.data, raw.vtable));
}

}  // namespace kelp::std::panicking

extern "C" {

void kelp_panic(kelp::core::panic::BoxMeUp* payload) {
    kelp::u32 code = __kelp_start_panic(payload);
    char text[64] = "failed to initiate panic, error ";
    kelp::usize n = __builtin_strlen(text);
    char digits[10];
    kelp::usize d = 0;
    do {
        digits[d++] = static_cast<char>('0' + code % 10);
        code /= 10;
    } while (code != 0);
    while (d > 0) text[n++] = digits[--d];
    kelp::std::sys_common::util::abort(kelp::str::from_utf8_unchecked(text, n));
}

void __kelp_drop_panic() { kelp::std::sys_common::util::abort("Kelp panics must be rethrown"); }

void __kelp_foreign_exception() { kelp::std::sys_common::util::abort("Kelp cannot catch foreign exceptions"); }
}
