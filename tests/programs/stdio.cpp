// Standard-stream scenarios that need a process of their own; the first argument picks one.
// Modes starting with "raw_" run without the runtime's entry, so that a descriptor the test
// closed stays closed.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "kelp.h"
#include "std/src/sys_common/sys_common.h"

using namespace kelp::prelude;
namespace stdio = kelp::std::io::stdio;

namespace {

void say_err(const char* s) { (void)!::write(2, s, std::strlen(s)); }

// Prints to standard output while it is itself being printed.
struct PrintsWhileFormatted {};
// Panics while it is being printed.
struct PanicsWhileFormatted {};
// Ends the process while it is being printed.
struct ExitsWhileFormatted {};

}  // namespace

template <>
struct kelp::core::fmt::Display<PrintsWhileFormatted> {
    static Result fmt(const PrintsWhileFormatted&, Formatter& f) {
        KELP_PRINT("[inner]");
        return f.write_str("x");
    }
};

template <>
struct kelp::core::fmt::Display<PanicsWhileFormatted> {
    static Result fmt(const PanicsWhileFormatted&, Formatter&) { kelp::core::panicking::panic("formatting failed"); }
};

template <>
struct kelp::core::fmt::Display<ExitsWhileFormatted> {
    static Result fmt(const ExitsWhileFormatted&, Formatter&) { kelp::std::process::exit(5); }
};

namespace {

int real_main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "lines") {
        for (int i = 0; i < 3; ++i) KELP_PRINTLN("line {}", i);
        return 0;
    }
    if (mode == "pipe_probe") {
        // Standard output becomes a pipe read back here after each print: what arrived so far.
        int p[2];
        if (::pipe2(p, O_NONBLOCK) != 0) return 3;
        ::dup2(p[1], 1);
        std::string seen;
        auto drain = [&] {
            char buf[64];
            ssize_t n = ::read(p[0], buf, sizeof buf);
            seen += "[" + (n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string()) + "]";
        };
        KELP_PRINT("a");
        drain();
        KELP_PRINT("b\nc");
        drain();
        KELP_PRINTLN("d");
        drain();
        KELP_PRINT("e");
        (void)stdio::stdout().flush();
        drain();
        say_err(seen.c_str());
        return 0;
    }
    if (mode == "partial") {
        KELP_PRINT("a");
        KELP_PRINT("b\nc");
        return 0;
    }
    if (mode == "nested") {
        KELP_PRINTLN("outer {} end", PrintsWhileFormatted{});
        return 0;
    }
    if (mode == "held_lock") {
        auto lock = stdio::stdout().lock();
        KELP_PRINTLN("printed while the lock is held");
        (void)lock.write_all(std::span<const u8>(reinterpret_cast<const u8*>("through the guard\n"), 18));
        return 0;
    }
    if (mode == "exit_flush") {
        KELP_PRINT("partial ");
        // Registered after standard output's own flush, so it runs after it: unbuffered by then.
        kelp::std::sys_common::at_exit([] { KELP_PRINT("after the flush"); });
        kelp::std::process::exit(4);
    }
    if (mode == "epipe") {
        KELP_PRINTLN("nobody reads this");
        return 0;
    }
    if (mode == "read_lines") {
        usize n = 0;
        {
            auto lock = stdio::stdin().lock();
            auto lines = lock.lines();
            for (auto l = lines.next(); l.is_some(); l = lines.next()) KELP_PRINTLN("{}: {}", ++n, std::move(*l).unwrap());
        }
        String rest;
        KELP_PRINTLN("end {}", stdio::stdin().read_line(rest).unwrap());
        return 0;
    }
    if (mode == "capture") {
        // One thread's output (and a nested thread's, which inherits the capture) goes into a
        // buffer while the main thread prints for real.
        stdio::LocalStream sink = stdio::LocalStream::make(Vec<u8>());
        auto captured = kelp::std::thread::spawn([&sink] {
            (void)stdio::set_output_capture(Some(sink.clone()));
            KELP_PRINTLN("captured line");
            KELP_EPRINTLN("captured error line");
            (void)kelp::std::panic::catch_unwind([] { kelp::core::panicking::panic("captured panic"); });
            kelp::std::thread::spawn([] { KELP_PRINTLN("from the nested thread"); }).join().unwrap();
            return stdio::set_output_capture(None).is_some();
        });
        for (int i = 0; i < 3; ++i) KELP_PRINTLN("real line {}", i);
        bool had = std::move(captured).join().unwrap();
        auto buf = sink->lock().unwrap();
        KELP_PRINTLN("capture was installed: {}", had);
        KELP_PRINT("captured: {}", String::from_utf8_lossy(buf->as_slice()));
        return 0;
    }
    if (mode == "capture_survives_a_panic") {
        stdio::LocalStream sink = stdio::LocalStream::make(Vec<u8>());
        (void)stdio::set_output_capture(Some(sink.clone()));
        (void)kelp::std::panic::catch_unwind([] { KELP_PRINTLN("before {}", PanicsWhileFormatted{}); });
        KELP_PRINTLN("after");
        bool still = stdio::set_output_capture(None).is_some();
        // The panic struck with the buffer locked: it is poisoned, and used anyway.
        auto buf = stdio::detail::lock_capture(sink);
        KELP_PRINT("{} {} [{}]", still, sink->is_poisoned(), String::from_utf8_lossy(buf->as_slice()));
        return 0;
    }
    if (mode == "after_cleanup") {
        // Standard output first used after the exit handlers ran: nothing would flush a buffer.
        kelp::std::sys_common::cleanup();
        KELP_PRINT("late, unbuffered");
        return 0;
    }
    if (mode == "exit_while_formatting") {
        KELP_PRINT("formatted so far, ");
        KELP_PRINT("then {} never", ExitsWhileFormatted{});
        return 0;
    }
    if (mode == "eprint") {
        KELP_EPRINT("to ");
        KELP_EPRINTLN("{}", "stderr");
        return 0;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "raw_closed_stdout") {
        ::close(1);
        KELP_PRINTLN("hello");
        say_err(stdio::stdout().flush().is_ok() ? "ok\n" : "flush failed\n");
        // Lengths adding up past the largest count are swallowed as a write of that count.
        static const u8 byte = 0;
        kelp::std::io::IoSlice huge[2] = {kelp::std::io::IoSlice(std::span<const u8>(&byte, usize{1} << 63)),
                                          kelp::std::io::IoSlice(std::span<const u8>(&byte, usize{1} << 63))};
        say_err(stdio::stdout_raw().write_vectored(huge).unwrap() == ~usize{0} ? "ok\n" : "wrong count\n");
        return 0;
    }
    if (mode == "raw_closed_stderr") {
        ::close(2);
        KELP_EPRINTLN("hello");
        KELP_PRINTLN("ok");
        return 0;
    }
    if (mode == "raw_closed_stdin") {
        ::close(0);
        String line;
        KELP_PRINTLN("read {}", stdio::stdin().read_line(line).unwrap());
        return 0;
    }
    return kelp::std::rt::run([&] { return real_main(argc, argv); }, argc, argv);
}
