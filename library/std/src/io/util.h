// The trivial streams: `empty()` (always at end of stream), `repeat(byte)` (endless copies of a
// byte) and `sink()` (accepts and drops everything).
#pragma once

#include "std/src/io/streams.h"

namespace kelp::std::io {

// Reads give end of stream, the buffer is always empty, and every seek lands at position 0.
class KELP_API Empty final : public BufRead, public Seek {
public:
    Result<usize> read(::std::span<u8> buf) override;
    Initializer initializer() const override;
    Result<::std::span<const u8>> fill_buf() override;
    void consume(usize amt) override;
    Result<u64> seek(SeekFrom pos) override;
    Result<u64> stream_len() override;
    Result<u64> stream_position() override;
};

// Every read fills the whole buffer with the byte.
class KELP_API Repeat final : public Read {
public:
    explicit Repeat(u8 byte) : byte_(byte) {}
    Result<usize> read(::std::span<u8> buf) override;
    Result<usize> read_vectored(::std::span<IoSliceMut> bufs) override;
    Initializer initializer() const override;

private:
    u8 byte_;
};

// Every write accepts all bytes; flushing succeeds.
class KELP_API Sink final : public Write {
public:
    Result<usize> write(::std::span<const u8> buf) override;
    Result<usize> write_vectored(::std::span<const IoSlice> bufs) override;
    bool is_write_vectored() const override;
    Result<Unit> flush() override;
};

inline Empty empty() { return Empty(); }
inline Repeat repeat(u8 byte) { return Repeat(byte); }
inline Sink sink() { return Sink(); }

}  // namespace kelp::std::io

namespace kelp::core::fmt {
// "Empty { .. }", "Repeat { .. }" and "Sink { .. }" through `pad`.
template <>
struct Debug<::kelp::std::io::Empty> {
    static Result fmt(const ::kelp::std::io::Empty&, Formatter& f) { return f.pad("Empty { .. }"); }
};
template <>
struct Debug<::kelp::std::io::Repeat> {
    static Result fmt(const ::kelp::std::io::Repeat&, Formatter& f) { return f.pad("Repeat { .. }"); }
};
template <>
struct Debug<::kelp::std::io::Sink> {
    static Result fmt(const ::kelp::std::io::Sink&, Formatter& f) { return f.pad("Sink { .. }"); }
};
}  // namespace kelp::core::fmt
