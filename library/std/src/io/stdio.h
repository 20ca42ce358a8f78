// The standard streams: the process-wide handles `Stdin` (buffered, behind a lock), `Stdout`
// (line-buffered, behind a reentrant lock) and `Stderr` (unbuffered, behind a reentrant lock), the
// raw streams beneath them, the printing entry points `_print`/`_eprint` and the per-thread output
// capture. A closed descriptor reads as empty and swallows writes.
#pragma once

#include "alloc/src/sync/arc.h"
#include "core/src/cell/cell.h"
#include "core/src/result/result.h"
#include "std/src/io/buffered/buffered.h"
#include "std/src/thread/local.h"
#include "std/src/io/streams.h"
#include "std/src/sync/mutex.h"
#include "std/src/sys/unix/stdio.h"
#include "std/src/sys_common/remutex.h"

namespace kelp::std::io::stdio {

// Descriptor 0 with the closed-descriptor rule: EBADF reads as end of stream.
class KELP_API StdinRaw final : public Read {
public:
    Result<usize> read(::std::span<u8> buf) override;
    Result<usize> read_vectored(::std::span<IoSliceMut> bufs) override;
    Initializer initializer() const override;
    Result<usize> read_to_end(Vec<u8>& buf) override;
    Result<usize> read_to_string(String& buf) override;
};

// Descriptor 1 (or 2 for `StderrRaw`) with the closed-descriptor rule: EBADF counts as every byte
// written.
class KELP_API StdoutRaw final : public Write {
public:
    Result<usize> write(::std::span<const u8> buf) override;
    Result<usize> write_vectored(::std::span<const IoSlice> bufs) override;
    bool is_write_vectored() const override;
    Result<Unit> flush() override;
    Result<Unit> write_all(::std::span<const u8> buf) override;
    Result<Unit> write_all_vectored(::std::span<IoSlice> bufs) override;
    Result<Unit> write_fmt(const core::fmt::Arguments& args) override;
};

class KELP_API StderrRaw final : public Write {
public:
    Result<usize> write(::std::span<const u8> buf) override;
    Result<usize> write_vectored(::std::span<const IoSlice> bufs) override;
    bool is_write_vectored() const override;
    Result<Unit> flush() override;
    Result<Unit> write_all(::std::span<const u8> buf) override;
    Result<Unit> write_all_vectored(::std::span<IoSlice> bufs) override;
    Result<Unit> write_fmt(const core::fmt::Arguments& args) override;
};

inline StdinRaw stdin_raw() { return StdinRaw(); }
inline StdoutRaw stdout_raw() { return StdoutRaw(); }
inline StderrRaw stderr_raw() { return StderrRaw(); }

// The shared objects behind the handles; created on first use, never destroyed.
using StdinShared = sync::Mutex<BufReader<StdinRaw>>;
using StdoutShared = sys_common::remutex::ReentrantMutex<RefCell<LineWriter<StdoutRaw>>>;
using StderrShared = sys_common::remutex::ReentrantMutex<RefCell<StderrRaw>>;

class StdinLock;
class StdoutLock;
class StderrLock;

// The process's standard input, buffered (8192 bytes) behind one lock. Each operation locks for
// its duration; `lock()` holds it across several. A poisoned lock is used anyway.
class KELP_API Stdin final : public Read {
public:
    explicit Stdin(const StdinShared& inner) : inner_(&inner) {}
    // Not reentrant: locking again while this thread holds the guard deadlocks.
    StdinLock lock() const;
    // Appends one line, its line feed included; 0 at end of input.
    Result<usize> read_line(String& buf) const;

    Result<usize> read(::std::span<u8> buf) override;
    Result<usize> read_vectored(::std::span<IoSliceMut> bufs) override;
    Initializer initializer() const override;
    Result<usize> read_to_end(Vec<u8>& buf) override;
    Result<usize> read_to_string(String& buf) override;
    Result<Unit> read_exact(::std::span<u8> buf) override;

private:
    const StdinShared* inner_;
};

// Standard input held locked, as a buffered reader.
class KELP_API StdinLock final : public BufRead {
public:
    explicit StdinLock(sync::MutexGuard<BufReader<StdinRaw>> guard);
    Result<usize> read(::std::span<u8> buf) override;
    Result<usize> read_vectored(::std::span<IoSliceMut> bufs) override;
    Initializer initializer() const override;
    Result<usize> read_to_end(Vec<u8>& buf) override;
    Result<usize> read_to_string(String& buf) override;
    Result<::std::span<const u8>> fill_buf() override;
    void consume(usize amt) override;
    Result<usize> read_until(u8 delimiter, Vec<u8>& buf) override;
    Result<usize> read_line(String& buf) override;

private:
    sync::MutexGuard<BufReader<StdinRaw>> inner_;
};

// The process's standard output, line-buffered (1024 bytes) behind a reentrant lock. Every
// operation locks for its duration; a formatted write holds the lock for the whole message, so
// that messages of different threads do not interleave.
class KELP_API Stdout final : public Write {
public:
    explicit Stdout(const StdoutShared& inner) : inner_(&inner) {}
    // The holding thread may lock again (a `print` while holding the guard works).
    StdoutLock lock() const;

    Result<usize> write(::std::span<const u8> buf) override;
    Result<usize> write_vectored(::std::span<const IoSlice> bufs) override;
    bool is_write_vectored() const override;
    Result<Unit> flush() override;
    Result<Unit> write_all(::std::span<const u8> buf) override;
    Result<Unit> write_all_vectored(::std::span<IoSlice> bufs) override;
    Result<Unit> write_fmt(const core::fmt::Arguments& args) override;

private:
    const StdoutShared* inner_;
};

// Standard output held locked. Each write borrows the line writer for its own duration only, so a
// formatting function may print; a write that starts inside another write of the same thread
// panics with "already borrowed: BorrowMutError".
class KELP_API StdoutLock final : public Write {
public:
    explicit StdoutLock(sys_common::remutex::ReentrantMutexGuard<RefCell<LineWriter<StdoutRaw>>> guard);
    Result<usize> write(::std::span<const u8> buf) override;
    Result<usize> write_vectored(::std::span<const IoSlice> bufs) override;
    bool is_write_vectored() const override;
    Result<Unit> flush() override;
    Result<Unit> write_all(::std::span<const u8> buf) override;
    Result<Unit> write_all_vectored(::std::span<IoSlice> bufs) override;
    Result<Unit> write_fmt(const core::fmt::Arguments& args) override;

private:
    sys_common::remutex::ReentrantMutexGuard<RefCell<LineWriter<StdoutRaw>>> inner_;
};

// The process's standard error, unbuffered, behind a reentrant lock.
class KELP_API Stderr final : public Write {
public:
    explicit Stderr(const StderrShared& inner) : inner_(&inner) {}
    StderrLock lock() const;

    Result<usize> write(::std::span<const u8> buf) override;
    Result<usize> write_vectored(::std::span<const IoSlice> bufs) override;
    bool is_write_vectored() const override;
    Result<Unit> flush() override;
    Result<Unit> write_all(::std::span<const u8> buf) override;
    Result<Unit> write_all_vectored(::std::span<IoSlice> bufs) override;
    Result<Unit> write_fmt(const core::fmt::Arguments& args) override;

private:
    const StderrShared* inner_;
};

class KELP_API StderrLock final : public Write {
public:
    explicit StderrLock(sys_common::remutex::ReentrantMutexGuard<RefCell<StderrRaw>> guard);
    Result<usize> write(::std::span<const u8> buf) override;
    Result<usize> write_vectored(::std::span<const IoSlice> bufs) override;
    bool is_write_vectored() const override;
    Result<Unit> flush() override;
    Result<Unit> write_all(::std::span<const u8> buf) override;
    Result<Unit> write_all_vectored(::std::span<IoSlice> bufs) override;

private:
    sys_common::remutex::ReentrantMutexGuard<RefCell<StderrRaw>> inner_;
};

// The handles, creating the shared object on first use. Cheap to copy between threads.
KELP_API Stdin stdin();
KELP_API Stdout stdout();
KELP_API Stderr stderr();

// A shared byte buffer that receives a thread's printed output instead of descriptor 1 or 2.
using LocalStream = Arc<sync::Mutex<Vec<u8>>>;

// Installs `sink` as the calling thread's output capture (none removes it) and returns the one
// it replaces. Without any capture ever installed in the process, asking for none touches no
// thread-local storage. Panics with "cannot access a Thread Local Storage value during or after
// destruction" when called while the thread's locals are being destroyed.
KELP_API Option<LocalStream> set_output_capture(Option<LocalStream> sink);

// Whether any thread ever installed a capture (a hint only: relaxed).
KELP_API bool output_capture_used();

namespace detail {
// As `set_output_capture`, with AccessError instead of the panic (for the panic hook, which may
// run while the thread's locals are destroyed).
::kelp::Result<Option<LocalStream>, thread::local::AccessError> try_set_output_capture(Option<LocalStream> sink);
// Locks the capture's buffer, a poisoned lock included.
KELP_API sync::MutexGuard<Vec<u8>> lock_capture(const LocalStream& sink);
// When the calling thread has an output capture, runs `write` with a writer appending to it and
// returns true. The capture is taken out meanwhile (a print inside `write` reaches the real
// stream) with its buffer locked, and put back however `write` ends. False, and `write` not
// run, when the thread has none or its locals are gone.
bool write_to_capture(void (*write)(core::fmt::Write& w, void* context), void* context);
template <class F>
bool write_to_capture(F& write) {
    return write_to_capture([](core::fmt::Write& w, void* f) { (*static_cast<F*>(f))(w); }, &write);
}
}  // namespace detail

// What `print`/`eprint` call: the formatted text to the thread's capture when one is installed,
// else to standard output / standard error under one lock. A failed write panics with "failed
// printing to stdout: {error}" (or "stderr").
KELP_API void _print(const core::fmt::Arguments& args);
KELP_API void _eprint(const core::fmt::Arguments& args);

}  // namespace kelp::std::io::stdio

namespace kelp::std::io {
using stdio::stderr;
using stdio::stdin;
using stdio::stdout;
}  // namespace kelp::std::io

namespace kelp::core::fmt {
// "Stdin { .. }", "StdinLock { .. }", "Stdout { .. }", "StdoutLock { .. }", "Stderr { .. }",
// "StderrLock { .. }", all through `pad`.
template <>
struct Debug<std::io::stdio::Stdin> {
    static Result fmt(const std::io::stdio::Stdin&, Formatter& f) { return f.pad("Stdin { .. }"); }
};
template <>
struct Debug<std::io::stdio::StdinLock> {
    static Result fmt(const std::io::stdio::StdinLock&, Formatter& f) { return f.pad("StdinLock { .. }"); }
};
template <>
struct Debug<std::io::stdio::Stdout> {
    static Result fmt(const std::io::stdio::Stdout&, Formatter& f) { return f.pad("Stdout { .. }"); }
};
template <>
struct Debug<std::io::stdio::StdoutLock> {
    static Result fmt(const std::io::stdio::StdoutLock&, Formatter& f) { return f.pad("StdoutLock { .. }"); }
};
template <>
struct Debug<std::io::stdio::Stderr> {
    static Result fmt(const std::io::stdio::Stderr&, Formatter& f) { return f.pad("Stderr { .. }"); }
};
template <>
struct Debug<std::io::stdio::StderrLock> {
    static Result fmt(const std::io::stdio::StderrLock&, Formatter& f) { return f.pad("StderrLock { .. }"); }
};
}  // namespace kelp::core::fmt

// Print the formatted text to standard output (KELP_PRINTLN adds a line feed; the format string
// must be a literal). Panics with "failed printing to stdout: {error}" when the write fails.
#define KELP_PRINT(...) ::kelp::std::io::stdio::_print(KELP_FORMAT_ARGS(__VA_ARGS__))
#define KELP_PRINTLN(fmt, ...) ::kelp::std::io::stdio::_print(KELP_FORMAT_ARGS(fmt "\n" __VA_OPT__(, ) __VA_ARGS__))
// The same to standard error ("failed printing to stderr: {error}").
#define KELP_EPRINT(...) ::kelp::std::io::stdio::_eprint(KELP_FORMAT_ARGS(__VA_ARGS__))
#define KELP_EPRINTLN(fmt, ...) ::kelp::std::io::stdio::_eprint(KELP_FORMAT_ARGS(fmt "\n" __VA_OPT__(, ) __VA_ARGS__))
