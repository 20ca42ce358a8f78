#include "std/src/rt/rt.h"

#include "std/src/panicking/panicking.h"
#include "std/src/sys/unix/stack_overflow.h"
#include "std/src/sys/unix/thread.h"
#include "std/src/sys_common/thread_info.h"
#include "std/src/sys/unix/unix.h"
#include "std/src/sys_common/sys_common.h"

#if defined(__SANITIZE_ADDRESS__)
#define KELP_WITH_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELP_WITH_LSAN 1
#endif
#endif
#ifdef KELP_WITH_LSAN
#include <sanitizer/lsan_interface.h>
#define KELP_LSAN_IGNORE(p) __lsan_ignore_object(p)
#else
#define KELP_LSAN_IGNORE(p) (void)(p)
#endif

namespace kelp::std::rt {

namespace {
// Forgets a payload on purpose (its drop already panicked once): the leak checker is told so.
void leak(Box<Any> payload) {
    void* p = payload.into_raw();
    KELP_LSAN_IGNORE(p);
}
}  // namespace

isize lang_start_internal(MainFn main, isize, const u8* const*) {
    sys::unix::init();
    sys::unix::thread::guard::Guard guard = sys::unix::thread::guard::init();
    sys::unix::stack_overflow::init();
    sys_common::thread_info::set(guard, thread::Thread::new_(Some(String::from("main"))));

    Result<i32, Box<Any>> r = panicking::try_([&] { return main.call(main.data); });
    i32 status = r.is_ok() ? r.value() : 101;

    sys_common::cleanup();

    if (r.is_err()) {
        // The payload's destructor is the program's code and may panic: that must not turn the
        // status into an abort. A payload whose drop panics is leaked, with its own payload.
        Box<Any> payload = ::std::move(r).unwrap_err_unchecked();
        Result<Unit, Box<Any>> dropped = panicking::try_([&] { Box<Any> gone = ::std::move(payload); });
        if (dropped.is_err()) leak(::std::move(dropped).unwrap_err_unchecked());
    }
    sys_common::unique_thread_exit();
    return status;
}

}  // namespace kelp::std::rt

extern "C" kelp::isize kelp_lang_start_internal(const void* main_data, kelp::i32 (*main_call)(const void*),
                                                 kelp::isize argc, const kelp::u8* const* argv) {
    return kelp::std::rt::lang_start_internal(kelp::std::rt::MainFn{main_data, main_call}, argc, argv);
}
