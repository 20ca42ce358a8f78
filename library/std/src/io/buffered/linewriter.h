// `LineWriter<W>`: a `BufWriter` that hands every completed line to its inner writer at once
// (standard output uses one of 1024 bytes), and `LineWriterShim`, the line logic as a
// short-lived view of a `BufWriter`.
#pragma once

#include "std/src/io/buffered/bufwriter.h"

namespace kelp::std::io::buffered {

// The line logic over a borrowed `BufWriter` (its writer and its buffer), made for one call.
// Complete lines go to the writer as soon as they are written; what follows the last line feed
// is buffered, and a buffer that ends with a line feed is flushed before more text joins it.
class KELP_API LineWriterShim {
public:
    LineWriterShim(Write& inner, detail::RawBufWriter& buffer) : inner_(&inner), buffer_(&buffer) {}
    template <class W>
    explicit LineWriterShim(BufWriter<W>& w) : LineWriterShim(w.get_mut(), w.raw_) {}

    // Flushes the buffer, writes the complete lines with one call to the writer, and buffers
    // what follows them (or, after a partial write, as much of the rest of the lines as fits).
    // Ok(0) when the writer took none of the lines, so that `write_all` reports `WriteZero`.
    Result<usize> write(::std::span<const u8> bytes);
    // The same per slice: the slices up to the last one holding a line feed go to the writer in
    // one vectored call; the rest is buffered only when the call took all of them. Over a writer
    // without vectored writes, `write` of the first non-empty slice.
    Result<usize> write_vectored(::std::span<const IoSlice> bufs);
    // The complete lines with the writer's `write_all` (merged with what was buffered into one
    // write when there is any), then the rest through the buffer.
    Result<Unit> write_all(::std::span<const u8> bytes);
    Result<Unit> flush() { return buffer_->flush(*inner_); }
    bool is_write_vectored() const { return inner_->is_write_vectored(); }

private:
    Write* inner_;
    detail::RawBufWriter* buffer_;
};

// Writes whole lines through to the inner writer and buffers the partial line after them.
// Dropping it flushes as a `BufWriter` does. Not thread-safe.
template <class W>
class LineWriter final : public Write {
public:
    // A buffer of 1024 bytes.
    explicit LineWriter(W inner) : inner_(1024, static_cast<W&&>(inner)) {}
    LineWriter(usize capacity, W inner) : inner_(capacity, static_cast<W&&>(inner)) {}
    static LineWriter new_(W inner) { return LineWriter(static_cast<W&&>(inner)); }
    static LineWriter with_capacity(usize capacity, W inner) { return LineWriter(capacity, static_cast<W&&>(inner)); }

    const ::std::remove_reference_t<W>& get_ref() const { return inner_.get_ref(); }
    ::std::remove_reference_t<W>& get_mut() { return inner_.get_mut(); }
    ::std::span<const u8> buffer() const { return inner_.buffer(); }
    usize capacity() const { return inner_.capacity(); }
    // Flushes and returns the inner writer, or this writer with the flush error.
    ::kelp::Result<W, IntoInnerError<LineWriter>> into_inner() && {
        Result<Unit> r = inner_.raw_.flush_buf(inner_.get_mut());
        if (r.is_err())
            return Err(IntoInnerError<LineWriter>(::std::move(*this), ::std::move(r).unwrap_err_unchecked()));
        return ::kelp::Result<W, IntoInnerError<LineWriter>>::from_ok(
            static_cast<W&&>(::std::move(inner_).into_parts().first));
    }

    Result<usize> write(::std::span<const u8> buf) override { return shim().write(buf); }
    Result<usize> write_vectored(::std::span<const IoSlice> bufs) override { return shim().write_vectored(bufs); }
    Result<Unit> write_all(::std::span<const u8> buf) override { return shim().write_all(buf); }
    bool is_write_vectored() const override { return inner_.is_write_vectored(); }
    Result<Unit> flush() override { return inner_.flush(); }

    const BufWriter<W>& buf_writer() const { return inner_; }

private:
    LineWriterShim shim() { return LineWriterShim(inner_); }
    BufWriter<W> inner_;
};

}  // namespace kelp::std::io::buffered

namespace kelp::core::fmt {
// LineWriter { writer: .., buffer: {len}/{capacity} }.
template <class W>
struct Debug<::kelp::std::io::buffered::LineWriter<W>> {
    static Result fmt(const ::kelp::std::io::buffered::LineWriter<W>& w, Formatter& f) {
        ::kelp::std::io::buffered::detail::BufferFill fill{w.buffer().size(), w.capacity()};
        return DebugStruct(f, "LineWriter").field("writer", w.get_ref()).field("buffer", fill).finish();
    }
};
}  // namespace kelp::core::fmt
