// The standard descriptors 0, 1 and 2 as unbuffered streams, with no state and no lock.
#pragma once

#include "std/src/io/streams.h"

namespace kelp::std::sys::unix::stdio {

// Descriptor 0. Errors come back as they are, without retrying.
class KELP_API Stdin final : public io::Read {
public:
    io::Result<usize> read(::std::span<u8> buf) override;
    // One `readv` of at most 1024 slices.
    io::Result<usize> read_vectored(::std::span<io::IoSliceMut> bufs) override;
    // The kernel never looks at the buffer's old contents.
    io::Initializer initializer() const override;
};

// Descriptor 1 (or 2 for `Stderr`). `flush` does nothing.
class KELP_API Stdout final : public io::Write {
public:
    io::Result<usize> write(::std::span<const u8> buf) override;
    // One `writev` of at most 1024 slices.
    io::Result<usize> write_vectored(::std::span<const io::IoSlice> bufs) override;
    bool is_write_vectored() const override;
    io::Result<Unit> flush() override;
};

class KELP_API Stderr final : public io::Write {
public:
    io::Result<usize> write(::std::span<const u8> buf) override;
    io::Result<usize> write_vectored(::std::span<const io::IoSlice> bufs) override;
    bool is_write_vectored() const override;
    io::Result<Unit> flush() override;
};

// Writes all the bytes to descriptor 2, repeating interrupted writes and giving up at any other
// error or a write of nothing. Async-signal-safe: no allocation, no lock.
KELP_API void write_stderr_raw(::std::span<const u8> bytes);

// Whether the error is the OS error EBADF (a closed descriptor).
KELP_API bool is_ebadf(const io::Error& e);

// The unbuffered standard error, for writers that must not take any lock.
inline Stderr panic_output() { return Stderr(); }

// The buffer size of the shared standard input.
inline constexpr usize STDIN_BUF_SIZE = io::DEFAULT_BUF_SIZE;

}  // namespace kelp::std::sys::unix::stdio
