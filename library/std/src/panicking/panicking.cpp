#include "std/src/panicking/panicking.h"

#include "alloc/src/fmt/fmt.h"
#include "alloc/src/string/string.h"
#include "core/src/fmt/fmt.h"
#include "core/src/fmt/num.h"
#include "core/src/sync/atomic.h"
#include "panic_unwind/src/panic_unwind.h"
#include "std/src/process/abort.h"
#include "std/src/sys_common/backtrace.h"
#include "std/src/sys_common/rwlock.h"
#include "std/src/io/stdio.h"
#include "std/src/sys/unix/stdio.h"
#include "std/src/sys_common/thread_info.h"
#include "std/src/sys_common/util.h"
#include "std/src/thread/thread.h"

namespace kelp::std::panicking {

using core::panic::BoxMeUp;
using core::panic::RawPayload;
using sys_common::backtrace::KelpBacktrace;
using sys_common::backtrace::PrintFmt;

namespace {

// The payload of `kelp_panic_without_hook`: an already boxed value.
class RewrapBox final : public BoxMeUp {
public:
    explicit RewrapBox(Box<Any> b) : b_(::std::move(b)) {}
    RawPayload take_box() override {
        const core::any::AnyVTable* vt = b_.vtable();
        return {b_.into_raw(), vt};
    }
    core::any::AnyRef get() override { return b_.as_ref(); }

private:
    Box<Any> b_;
};

}  // namespace

namespace begin_panic_handler {

// The payload of a panic whose message is constant text.
class StrPanicPayload final : public BoxMeUp {
public:
    explicit StrPanicPayload(::kelp::str s) : s_(s) {}
    RawPayload take_box() override {
        Box<Any> b = Box<Any>::new_(s_);
        const core::any::AnyVTable* vt = b.vtable();
        return {b.into_raw(), vt};
    }
    core::any::AnyRef get() override { return core::any::AnyRef::of(s_); }

private:
    ::kelp::str s_;
};

// The payload of a panic with a formatted message: formatted only when the hook or the catcher
// asks for it.
class PanicPayload final : public BoxMeUp {
public:
    explicit PanicPayload(const core::fmt::Arguments& inner) : inner_(&inner) {}
    RawPayload take_box() override {
        Box<Any> b = Box<Any>::new_(::std::exchange(fill(), String()));
        const core::any::AnyVTable* vt = b.vtable();
        return {b.into_raw(), vt};
    }
    core::any::AnyRef get() override { return core::any::AnyRef::of(fill()); }

private:
    String& fill() {
        if (string_.is_none()) {
            String s;
            alloc::fmt::StringWriter w(s);
            // A failing formatting function leaves what was written so far; the panic goes on.
            (void)core::fmt::write(w, *inner_);
            string_ = Some(::std::move(s));
        }
        return *string_;
    }
    const core::fmt::Arguments* inner_;
    Option<String> string_;
};

}  // namespace begin_panic_handler

namespace {

// The hook: null while it is the default, else an owned custom hook. Hooks run under the read
// side, so that panics on several threads report at once; a panic inside a hook that takes the
// read side again relies on the lock's reader preference.
constinit sys_common::rwlock::RWLock HOOK_LOCK;
constinit Hook* HOOK = nullptr;

// Whether the hint about KELP_BACKTRACE is still to be printed in this process.
constinit core::sync::atomic::Atomic<bool> FIRST_PANIC{true};

// The process ends at once: no unwinding, no handlers, no further hook.
[[noreturn]] void abort_trap() { __builtin_trap(); }

// The report text, gathered on the stack and written with few system calls so that reports of
// threads panicking together interleave by line rather than by fragment. Never allocates.
class ReportWriter final : public core::fmt::Write {
public:
    ~ReportWriter() override { flush(); }
    core::fmt::Result write_str(::kelp::str s) override {
        const char* p = s.data();
        usize n = s.len();
        while (n > 0) {
            if (len_ == sizeof buf_) flush();
            usize take = n < sizeof buf_ - len_ ? n : sizeof buf_ - len_;
            __builtin_memcpy(buf_ + len_, p, take);
            len_ += take;
            p += take;
            n -= take;
        }
        return Ok();
    }
    void flush() {
        if (len_ != 0) (void)sys::unix::stdio::panic_output().write_all({reinterpret_cast<const u8*>(buf_), len_});
        len_ = 0;
    }

private:
    char buf_[512];
    usize len_ = 0;
};

void print_backtrace(core::fmt::Write& w, PrintFmt format) {
    // A panic raised while this thread prints or resolves a backtrace would wait for itself.
    if (sys_common::backtrace::lock_held_by_current_thread()) return;
    sys_common::backtrace::BacktraceLock lock = sys_common::backtrace::lock();
    (void)sys_common::backtrace::print(w, format);
}

}  // namespace

void default_hook(const PanicInfo& info) {
    KelpBacktrace backtrace = panic_count::get() >= 2 ? KelpBacktrace::print(PrintFmt::Full)
                                                      : sys_common::backtrace::kelp_backtrace_env();
    const Location& location = info.location().unwrap();
    core::any::AnyRef payload = info.payload();
    ::kelp::str msg = "Box<Any>";
    if (auto s = payload.downcast_ref<::kelp::str>())
        msg = *s;
    else if (auto owned = payload.downcast_ref<String>())
        msg = owned->as_str();
    // The handle keeps the name alive while the report is written.
    Option<thread::Thread> thread = sys_common::thread_info::current_thread();
    ::kelp::str name = "<unnamed>";
    if (thread.is_some())
        if (Option<::kelp::str> n = thread->name()) name = *n;

    // Write errors are ignored throughout: the panic proceeds regardless.
    auto write = [&](core::fmt::Write& w) {
        (void)KELP_WRITE(w, "thread '{}' panicked at '{}', {}\n", name, msg, location);
        switch (backtrace.kind) {
            case KelpBacktrace::Kind::Print: print_backtrace(w, backtrace.format); break;
            case KelpBacktrace::Kind::Disabled: break;
            case KelpBacktrace::Kind::RuntimeDisabled:
                if (FIRST_PANIC.exchange(false, core::sync::atomic::Ordering::SeqCst))
                    (void)w.write_str("note: run with `KELP_BACKTRACE=1` environment variable to display a backtrace\n");
                break;
        }
    };

    // A thread whose output is captured gets its report there.
    if (io::stdio::detail::write_to_capture(write)) return;
    ReportWriter w;
    write(w);
}

void set_hook(Hook hook) {
    if (thread::panicking()) core::panicking::panic("cannot modify the panic hook from a panicking thread");
    // An empty hook (moved from, default-constructed) has nothing to call: it means the default.
    Hook* fresh = hook ? Box<Hook>::new_(::std::move(hook)).into_raw() : nullptr;
    Hook* old;
    {
        auto guard = HOOK_LOCK.write();
        old = HOOK;
        HOOK = fresh;
    }
    // A hook's destructor may run arbitrary code: never under the lock.
    if (old != nullptr) Box<Hook>::from_raw(old);
}

Hook take_hook() {
    if (thread::panicking()) core::panicking::panic("cannot modify the panic hook from a panicking thread");
    Hook* old;
    {
        auto guard = HOOK_LOCK.write();
        old = HOOK;
        HOOK = nullptr;
    }
    if (old == nullptr) return Hook(default_hook);
    return Box<Hook>::from_raw(old).into_inner();
}

void kelp_panic_with_hook(BoxMeUp& payload, const core::fmt::Arguments* message, const Location& loc) {
    usize panics = panic_count::increase();
    if (panics > 2) {
        // The hook itself panicked while the thread was unwinding: don't run it again.
        sys_common::util::dumb_print_str("thread panicked while processing panic. aborting.\n");
        abort_trap();
    }
    {
        // Should the hook or the message's formatting leave by unwinding (resume_unwind, a C++
        // exception), this panic is abandoned and must not stay counted.
        struct AbandonedCount {
            bool armed = true;
            ~AbandonedCount() {
                if (armed) panic_count::decrease();
            }
        } count;
        auto guard = HOOK_LOCK.read();
        PanicInfo info = PanicInfo::internal_constructor(message, loc);
        info.set_payload(payload.get());
        if (HOOK == nullptr)
            default_hook(info);
        else
            (*HOOK)(info);
        count.armed = false;
    }
    if (panics > 1) {
        // A panic inside a destructor that runs during unwinding: no way to unwind twice.
        sys_common::util::dumb_print_str("thread panicked while panicking. aborting.\n");
        abort_trap();
    }
    kelp_panic(&payload);
}

void kelp_panic_without_hook(Box<Any> payload) {
    panic_count::increase();
    RewrapBox rewrap(::std::move(payload));
    kelp_panic(&rewrap);
}

void detail::payload_taken_twice() { sys_common::util::abort("the panic payload was taken twice"); }

namespace {
struct StaticPanic {
    ::kelp::str msg;
    const Location* loc;
};
}  // namespace

void begin_panic(::kelp::str msg, Location loc) {
    StaticPanic p{msg, &loc};
    __kelp_end_short_backtrace(
        [](void* data) {
            auto* p = static_cast<StaticPanic*>(data);
            detail::PanicPayload<::kelp::str> payload(p->msg);
            kelp_panic_with_hook(payload, nullptr, *p->loc);
        },
        &p);
    __builtin_unreachable();
}

void begin_panic_fmt(const core::fmt::Arguments& args, Location loc) { core::panicking::panic_fmt(args, loc); }

}  // namespace kelp::std::panicking

extern "C" {

void kelp_begin_unwind(const kelp::core::panic::PanicInfo* info) {
    using namespace kelp::std::panicking;
    struct Panic {
        const kelp::Location* loc;
        const kelp::core::fmt::Arguments* msg;
    } p{&info->location().unwrap(), &info->message().unwrap()};
    __kelp_end_short_backtrace(
        [](void* data) {
            auto* p = static_cast<Panic*>(data);
            // A message that is one literal piece (or none) is its own payload: nothing to format.
            if (kelp::Option<kelp::str> text = p->msg->literal_text()) {
                begin_panic_handler::StrPanicPayload payload(*text);
                kelp_panic_with_hook(payload, p->msg, *p->loc);
            }
            begin_panic_handler::PanicPayload payload(*p->msg);
            kelp_panic_with_hook(payload, p->msg, *p->loc);
        },
        &p);
    __builtin_unreachable();
}

void kelp_panic(kelp::core::panic::BoxMeUp* payload) {
    kelp::u32 code = __kelp_start_panic(payload);
    char text[64] = "failed to initiate panic, error ";
    kelp::usize n = __builtin_strlen(text);
    char digits[20];
    for (const char* d = kelp::core::fmt::num::write_decimal(code, digits + sizeof digits); d < digits + sizeof digits; ++d)
        text[n++] = *d;
    kelp::std::sys_common::util::abort(kelp::str::from_utf8_unchecked(text, n));
}

void __kelp_drop_panic() { kelp::std::sys_common::util::abort("Kelp panics must be rethrown"); }

void __kelp_foreign_exception() { kelp::std::sys_common::util::abort("Kelp cannot catch foreign exceptions"); }
}
