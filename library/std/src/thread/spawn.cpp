/*
 * Starts a platform thread for a closure whose type is already erased. The caller's closure is
 * wrapped in a second one, which prepares the new thread and then runs it; the handle is shared
 * between both sides by cloning.
 */
#include "std/src/thread/spawn.h"

#include "std/src/io/stdio.h"
#include "std/src/sys_common/thread.h"
#include "std/src/sys_common/thread_info.h"

namespace kelp::std::thread::detail {

io::Result<Spawned> spawn_inner(Option<String> name, Option<usize> stack_size, BoxFn<void()> main) {
    usize stack = stack_size.is_some() ? *stack_size : sys_common::thread::min_stack();
    Thread my_thread = Thread::new_(::std::move(name));
    // The new thread prints where the spawning one does: into the same capture, if it has one.
    Option<io::stdio::LocalStream> output_capture = io::stdio::set_output_capture(None);
    Option<io::stdio::LocalStream> their_capture;
    // Setting a capture hands back the previous one, so reading it means taking it out, cloning it
    // and putting it back.
    if (output_capture.is_some()) their_capture = output_capture->clone();
    (void)io::stdio::set_output_capture(::std::move(output_capture));
    BoxFn<void()> start = [their_thread = my_thread.clone(), their_capture = ::std::move(their_capture),
                           main = ::std::move(main)]() mutable {
        if (auto name = their_thread.cname()) sys::unix::thread::Thread::set_name(*name);
        (void)io::stdio::set_output_capture(::std::move(their_capture));
        // The guard range is asked for inside the closure, hence on the new thread. The handle is
        // moved away here, so its name must be read earlier.
        sys_common::thread_info::set(sys::unix::thread::guard::current(), ::std::move(their_thread));
        ::std::move(main).call_once();
    };
    auto native = sys::unix::thread::Thread::new_(stack, ::std::move(start));
    if (native.is_err()) return Err(::std::move(native).unwrap_err_unchecked());
    return Ok(Spawned{::std::move(my_thread), ::std::move(native).unwrap_unchecked()});
}

}  // namespace kelp::std::thread::detail

namespace kelp::core::fmt {

Result Debug<std::thread::Builder>::fmt(const std::thread::Builder& b, Formatter& f) {
    return DebugStruct(f, "Builder").field("name", b.get_name()).field("stack_size", b.get_stack_size()).finish();
}

}  // namespace kelp::core::fmt
