#include "std/src/io/stdio.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "core/src/fmt/fmt.h"
#include "std/src/lazy/lazy.h"
#include "std/src/sys_common/sys_common.h"

namespace kelp::std::io::stdio {

namespace unix = sys::unix::stdio;

namespace {

// A closed descriptor is a stream that swallows everything and reads as empty.
template <class T>
Result<T> handle_ebadf(Result<T> r, T default_value) {
    if (r.is_err() && unix::is_ebadf(r.error())) return Ok(::std::move(default_value));
    return r;
}

constexpr usize STDOUT_BUF_SIZE = 1024;

constinit lazy::StaticOnceCell<StdinShared> STDIN;
constinit lazy::StaticOnceCell<StdoutShared> STDOUT;
constinit lazy::StaticOnceCell<StderrShared> STDERR;
// Set as the creation of STDOUT begins, so that the exit flush can tell "never created" from
// "being created" and wait for the latter.
constinit ::std::atomic<bool> STDOUT_STARTED{false};

void flush_stdout_at_exit();
void hand_over_staged();

const StdoutShared& stdout_shared() {
    return STDOUT.get_or_init_pin(
        []() -> StdoutShared {
            STDOUT_STARTED.store(true, ::std::memory_order_release);
            // Once the exit handlers have run, nothing would flush a buffer: output written
            // after clean-up (by threads still running, C exit handlers) goes straight out.
            bool registered = sys_common::at_exit(flush_stdout_at_exit);
            return StdoutShared(::std::in_place,
                                LineWriter<StdoutRaw>::with_capacity(registered ? STDOUT_BUF_SIZE : 0, StdoutRaw()));
        },
        [](StdoutShared& m) { m.init(); });
}

const StderrShared& stderr_shared() {
    return STDERR.get_or_init_pin([]() -> StderrShared { return StderrShared(::std::in_place, StderrRaw()); },
                                  [](StderrShared& m) { m.init(); });
}

const StdinShared& stdin_shared() {
    return STDIN.get_or_init([]() -> StdinShared {
        return StdinShared(BufReader<StdinRaw>::with_capacity(sys::unix::stdio::STDIN_BUF_SIZE, StdinRaw()));
    });
}

void flush_stdout_at_exit() {
    if (!STDOUT_STARTED.load(::std::memory_order_acquire)) return;
    const StdoutShared& shared = stdout_shared();
    // A lock held by another thread (perhaps a guard never released) is left alone rather than
    // waited for; the exiting thread's own hold is taken again.
    auto guard = shared.try_lock();
    if (guard.is_none()) return;
    // A message of this thread being formatted (an exit from a formatting function) hands over
    // what it has so far; a write still inside the writer means the flush is skipped.
    hand_over_staged();
    auto cell = (*guard)->try_borrow_mut();
    if (cell.is_err()) return;
    // Dropping the old writer flushes it; from now on every write goes straight out.
    LineWriter<StdoutRaw> old = ::std::exchange(*cell.value(), LineWriter<StdoutRaw>::with_capacity(0, StdoutRaw()));
}

template <class T>
RefMut<T> borrow_for_write(const RefCell<T>& cell) {
    auto r = cell.try_borrow_mut();
    if (KELP_UNLIKELY(r.is_err())) core::panicking::panic("already borrowed: BorrowMutError");
    return ::std::move(r).unwrap_unchecked();
}

}  // namespace

// Raw streams.

Result<usize> StdinRaw::read(::std::span<u8> buf) { return handle_ebadf(unix::Stdin().read(buf), usize{0}); }
Result<usize> StdinRaw::read_vectored(::std::span<IoSliceMut> bufs) {
    return handle_ebadf(unix::Stdin().read_vectored(bufs), usize{0});
}
Initializer StdinRaw::initializer() const { return Initializer::nop(); }
Result<usize> StdinRaw::read_to_end(Vec<u8>& buf) { return handle_ebadf(Read::read_to_end(buf), usize{0}); }
Result<usize> StdinRaw::read_to_string(String& buf) { return handle_ebadf(Read::read_to_string(buf), usize{0}); }

#define KELP_RAW_WRITER(Raw, Platform)                                                                    \
    Result<usize> Raw::write(::std::span<const u8> buf) { return handle_ebadf(Platform().write(buf), buf.size()); } \
    Result<usize> Raw::write_vectored(::std::span<const IoSlice> bufs) {                                  \
        return handle_ebadf(Platform().write_vectored(bufs), IoSlice::total_len(bufs));                            \
    }                                                                                                     \
    bool Raw::is_write_vectored() const { return true; }                                                  \
    Result<Unit> Raw::flush() { return handle_ebadf(Platform().flush(), Unit{}); }                        \
    Result<Unit> Raw::write_all(::std::span<const u8> buf) { return handle_ebadf(Platform().write_all(buf), Unit{}); } \
    Result<Unit> Raw::write_all_vectored(::std::span<IoSlice> bufs) {                                     \
        return handle_ebadf(Platform().write_all_vectored(bufs), Unit{});                                 \
    }                                                                                                     \
    Result<Unit> Raw::write_fmt(const core::fmt::Arguments& args) {                                       \
        Platform p;                                                                                       \
        return handle_ebadf(p.write_fmt(args), Unit{});                                                   \
    }

KELP_RAW_WRITER(StdoutRaw, unix::Stdout)
KELP_RAW_WRITER(StderrRaw, unix::Stderr)
#undef KELP_RAW_WRITER

// Standard input.

Stdin stdin() { return Stdin(stdin_shared()); }

StdinLock Stdin::lock() const {
    // Poisoning is ignored: the buffer holds bytes, never a broken invariant.
    auto r = inner_->lock();
    if (r.is_err()) return StdinLock(::std::move(r).unwrap_err_unchecked().into_inner());
    return StdinLock(::std::move(r).unwrap_unchecked());
}

Result<usize> Stdin::read_line(String& buf) const { return lock().read_line(buf); }
Result<usize> Stdin::read(::std::span<u8> buf) { return lock().read(buf); }
Result<usize> Stdin::read_vectored(::std::span<IoSliceMut> bufs) { return lock().read_vectored(bufs); }
Initializer Stdin::initializer() const { return Initializer::nop(); }
Result<usize> Stdin::read_to_end(Vec<u8>& buf) { return lock().read_to_end(buf); }
Result<usize> Stdin::read_to_string(String& buf) { return lock().read_to_string(buf); }
Result<Unit> Stdin::read_exact(::std::span<u8> buf) { return lock().read_exact(buf); }

// The locks' constructors are out of line so that includers do not instantiate the guards' moves.
StdinLock::StdinLock(sync::MutexGuard<BufReader<StdinRaw>> guard) : inner_(::std::move(guard)) {}
StdoutLock::StdoutLock(sys_common::remutex::ReentrantMutexGuard<RefCell<LineWriter<StdoutRaw>>> guard)
    : inner_(::std::move(guard)) {}
StderrLock::StderrLock(sys_common::remutex::ReentrantMutexGuard<RefCell<StderrRaw>> guard) : inner_(::std::move(guard)) {}

Result<usize> StdinLock::read(::std::span<u8> buf) { return inner_->read(buf); }
Result<usize> StdinLock::read_vectored(::std::span<IoSliceMut> bufs) { return inner_->read_vectored(bufs); }
Initializer StdinLock::initializer() const { return Initializer::nop(); }
Result<usize> StdinLock::read_to_end(Vec<u8>& buf) { return inner_->read_to_end(buf); }
Result<usize> StdinLock::read_to_string(String& buf) { return inner_->read_to_string(buf); }
Result<::std::span<const u8>> StdinLock::fill_buf() { return inner_->fill_buf(); }
void StdinLock::consume(usize amt) { inner_->consume(amt); }
Result<usize> StdinLock::read_until(u8 delimiter, Vec<u8>& buf) { return inner_->read_until(delimiter, buf); }
Result<usize> StdinLock::read_line(String& buf) { return inner_->read_line(buf); }

// Standard output and error.

Stdout stdout() { return Stdout(stdout_shared()); }
Stderr stderr() { return Stderr(stderr_shared()); }

StdoutLock Stdout::lock() const { return StdoutLock(inner_->lock()); }
StderrLock Stderr::lock() const { return StderrLock(inner_->lock()); }

namespace {

// The text of a message being formatted to standard output, gathered on the stack and handed to
// the line writer in few pieces instead of one per fragment. Output order is kept exactly: any
// other write to standard output (a print from inside a formatting function, which takes the
// reentrant lock again) first hands over what the messages around it have gathered so far.
class Staging final : public core::fmt::Write {
public:
    explicit Staging(const RefCell<LineWriter<StdoutRaw>>& cell) : cell_(&cell), outer_(CURRENT) { CURRENT = this; }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    // Also while unwinding: what was formatted before a panic still reaches the stream.
    ~Staging() noexcept(false) {
        CURRENT = outer_;
        hand_over();
    }

    core::fmt::Result write_str(::kelp::str s) override {
        if (error_.is_some()) return Err(core::fmt::Error{});
        if (len_ + s.len() > sizeof buf_) {
            hand_over();
            // Too long to gather: straight to the writer.
            if (s.len() > sizeof buf_) take(borrow_for_write(*cell_)->write_all(s.as_bytes()));
        }
        if (s.len() <= sizeof buf_ && error_.is_none()) {
            ::std::memcpy(buf_ + len_, s.data(), s.len());
            len_ += s.len();
        }
        return error_.is_some() ? core::fmt::Result(Err(core::fmt::Error{})) : core::fmt::Result(Ok());
    }

    // Hands the gathered text to the writer; the first error is kept.
    void hand_over() {
        if (len_ == 0) return;
        usize n = ::std::exchange(len_, 0);
        take(borrow_for_write(*cell_)->write_all({buf_, n}));
    }
    Option<Error> take_error() { return ::std::move(error_); }

    // Every other write of the lock's holder first hands over what the messages being formatted
    // (on this thread: only the holder gets here) have gathered.
    static void hand_over_all() {
        for (Staging* s = CURRENT; s != nullptr; s = s->outer_) s->hand_over();
    }

private:
    void take(Result<Unit> r) {
        if (r.is_err() && error_.is_none()) error_ = ::std::move(r).unwrap_err_unchecked();
    }

    // The innermost message being formatted; touched only by the thread holding the stdout lock.
    static constinit inline Staging* CURRENT = nullptr;

    const RefCell<LineWriter<StdoutRaw>>* cell_;
    Staging* outer_;
    Option<Error> error_;
    usize len_ = 0;
    u8 buf_[256];
};

void hand_over_staged() { Staging::hand_over_all(); }

Result<Unit> staged_write_fmt(const RefCell<LineWriter<StdoutRaw>>& cell, const core::fmt::Arguments& args) {
    Staging::hand_over_all();
    Option<Error> error;
    bool formatted;
    {
        Staging staging(cell);
        formatted = core::fmt::write(staging, args).is_ok();
        staging.hand_over();
        error = staging.take_error();
    }
    if (error.is_some()) return Err(::std::move(error).unwrap_unchecked());
    if (!formatted) return Err(Error::new_(ErrorKind::Other, "formatter error"));
    return Ok();
}

}  // namespace

#define KELP_LOCKED_WRITER(Handle, Lock, BEFORE)                                                                \
    Result<usize> Handle::write(::std::span<const u8> buf) { return lock().write(buf); }                     \
    Result<usize> Handle::write_vectored(::std::span<const IoSlice> bufs) { return lock().write_vectored(bufs); } \
    bool Handle::is_write_vectored() const { return lock().is_write_vectored(); }                            \
    Result<Unit> Handle::flush() { return lock().flush(); }                                                  \
    Result<Unit> Handle::write_all(::std::span<const u8> buf) { return lock().write_all(buf); }              \
    Result<Unit> Handle::write_all_vectored(::std::span<IoSlice> bufs) { return lock().write_all_vectored(bufs); } \
    /* One lock for the whole message; the cell is borrowed per write only. */                              \
    Result<Unit> Handle::write_fmt(const core::fmt::Arguments& args) { return lock().write_fmt(args); }      \
    Result<usize> Lock::write(::std::span<const u8> buf) {                                                   \
        BEFORE;                                                                                              \
        return borrow_for_write(*inner_)->write(buf);                                                        \
    }                                                                                                        \
    Result<usize> Lock::write_vectored(::std::span<const IoSlice> bufs) {                                    \
        BEFORE;                                                                                              \
        return borrow_for_write(*inner_)->write_vectored(bufs);                                              \
    }                                                                                                        \
    bool Lock::is_write_vectored() const { return borrow_for_write(*inner_)->is_write_vectored(); }         \
    Result<Unit> Lock::flush() {                                                                             \
        BEFORE;                                                                                              \
        return borrow_for_write(*inner_)->flush();                                                           \
    }                                                                                                        \
    Result<Unit> Lock::write_all(::std::span<const u8> buf) {                                                \
        BEFORE;                                                                                              \
        return borrow_for_write(*inner_)->write_all(buf);                                                    \
    }                                                                                                        \
    Result<Unit> Lock::write_all_vectored(::std::span<IoSlice> bufs) {                                       \
        BEFORE;                                                                                              \
        return borrow_for_write(*inner_)->write_all_vectored(bufs);                                          \
    }

KELP_LOCKED_WRITER(Stdout, StdoutLock, Staging::hand_over_all())
KELP_LOCKED_WRITER(Stderr, StderrLock, (void)0)
#undef KELP_LOCKED_WRITER

Result<Unit> StdoutLock::write_fmt(const core::fmt::Arguments& args) { return staged_write_fmt(*inner_, args); }

// Printing and output capture.

namespace {

constinit ::std::atomic<bool> OUTPUT_CAPTURE_USED{false};

using CaptureCell = Cell<Option<LocalStream>>;
KELP_THREAD_LOCAL(CaptureCell, OUTPUT_CAPTURE, CaptureCell());

// Appends text to a locked capture buffer; never fails.
class CaptureWriter final : public core::fmt::Write {
public:
    explicit CaptureWriter(Vec<u8>& buf) : buf_(&buf) {}
    core::fmt::Result write_str(::kelp::str s) override {
        buf_->extend_from_slice(s.as_bytes());
        return Ok();
    }

private:
    Vec<u8>* buf_;
};

void print_to(const core::fmt::Arguments& args, Write& stream, ::kelp::str label) {
    auto write = [&](core::fmt::Write& w) { (void)core::fmt::write(w, args); };
    if (detail::write_to_capture(write)) return;
    Result<Unit> r = stream.write_fmt(args);
    if (KELP_UNLIKELY(r.is_err()))
        core::panicking::panic_fmt(KELP_FORMAT_ARGS("failed printing to {}: {}", label, r.error()));
}

}  // namespace

void _print(const core::fmt::Arguments& args) {
    Stdout out = stdout();
    print_to(args, out, "stdout");
}

void _eprint(const core::fmt::Arguments& args) {
    Stderr err = stderr();
    print_to(args, err, "stderr");
}

bool output_capture_used() { return OUTPUT_CAPTURE_USED.load(::std::memory_order_relaxed); }

::kelp::Result<Option<LocalStream>, thread::local::AccessError> detail::try_set_output_capture(Option<LocalStream> sink) {
    if (sink.is_none() && !OUTPUT_CAPTURE_USED.load(::std::memory_order_relaxed)) return Ok(Option<LocalStream>());
    OUTPUT_CAPTURE_USED.store(true, ::std::memory_order_relaxed);
    return OUTPUT_CAPTURE.try_with([&](const CaptureCell& cell) { return cell.replace(::std::move(sink)); });
}

Option<LocalStream> set_output_capture(Option<LocalStream> sink) {
    auto r = detail::try_set_output_capture(::std::move(sink));
    if (KELP_UNLIKELY(r.is_err())) thread::local::detail::access_failed();
    return ::std::move(r).unwrap_unchecked();
}

sync::MutexGuard<Vec<u8>> detail::lock_capture(const LocalStream& sink) {
    auto r = sink->lock();
    if (r.is_err()) return ::std::move(r).unwrap_err_unchecked().into_inner();
    return ::std::move(r).unwrap_unchecked();
}

bool detail::write_to_capture(void (*write)(core::fmt::Write&, void*), void* context) {
    if (KELP_LIKELY(!OUTPUT_CAPTURE_USED.load(::std::memory_order_relaxed))) return false;
    auto r = OUTPUT_CAPTURE.try_with([&](const CaptureCell& cell) {
        Option<LocalStream> sink = cell.take();
        if (sink.is_none()) return false;
        // Put back however the writing ends, a panic included.
        struct PutBack {
            const CaptureCell& cell;
            Option<LocalStream>& sink;
            ~PutBack() { cell.set(::std::move(sink)); }
        } put_back{cell, sink};
        sync::MutexGuard<Vec<u8>> buf = lock_capture(*sink);
        CaptureWriter w(*buf);
        write(w, context);  // errors while writing into a capture are ignored
        return true;
    });
    return r.is_ok() && r.value();
}

}  // namespace kelp::std::io::stdio
