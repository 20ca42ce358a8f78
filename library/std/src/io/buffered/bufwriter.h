// `BufWriter<W>`: a writer that collects small writes and hands them to its inner writer in
// large chunks; `WriterPanicked`, the bytes left when the inner writer panicked; and
// `IntoInnerError`, a writer returned with the error that stopped it being taken apart.
#pragma once

#include <cstring>

#include "alloc/src/vec/vec.h"
#include "core/src/fmt/builders.h"
#include "std/src/error/error.h"
#include "std/src/io/buffered/bufreader.h"
#include "std/src/io/streams.h"

namespace kelp::std::io::buffered {

template <class W>
class LineWriter;
class LineWriterShim;

namespace detail {

// The state of a `BufWriter` without its writer: the bytes accepted but not yet handed on
// (never more than the capacity the vector was made with) and whether a call into the writer is
// in progress. The writer is passed to every call.
//
// `panicked` is set just before each call to the writer's write operations and cleared just
// after it returns, so it stays set when the writer panics: how much of the buffer reached the
// writer is then unknown, and the buffer is not written again.
class KELP_API RawBufWriter {
public:
    explicit RawBufWriter(usize capacity) : buf_(Vec<u8>::with_capacity(capacity)) {}

    ::std::span<const u8> buffer() const { return buf_.as_slice(); }
    usize capacity() const { return buf_.capacity(); }
    usize spare_capacity() const { return buf_.capacity() - buf_.len(); }
    bool panicked() const { return panicked_; }

    // Input at least as large as the capacity goes straight to the writer (after what is
    // buffered); smaller input is buffered, flushing first when it does not fit behind what is
    // there. So `write` reports all bytes unless the direct write reports fewer.
    Result<usize> write(Write& inner, ::std::span<const u8> bytes) {
        if (KELP_LIKELY(bytes.size() <= spare_capacity() && bytes.size() < buf_.capacity())) {
            append(bytes);
            return Ok(bytes.size());
        }
        return write_cold(inner, bytes);
    }
    Result<Unit> write_all(Write& inner, ::std::span<const u8> bytes) {
        if (KELP_LIKELY(bytes.size() <= spare_capacity() && bytes.size() < buf_.capacity())) {
            append(bytes);
            return Ok();
        }
        return write_all_cold(inner, bytes);
    }
    // The same decisions on the total length; the direct path is one vectored write.
    Result<usize> write_vectored(Write& inner, ::std::span<const IoSlice> bufs);
    // Writes the buffer to the writer until it is empty, retrying `Interrupted`. A write of 0
    // bytes gives kind `WriteZero` "failed to write the buffered data". On every exit (an error
    // or a panic of the writer included) the bytes handed on are removed from the front, so the
    // buffer holds exactly those not yet written.
    Result<Unit> flush_buf(Write& inner);
    // `flush_buf`, then the writer's `flush`.
    Result<Unit> flush(Write& inner);
    // `flush_buf` when the last buffered byte is a line feed: finishes a line that an earlier
    // partial write left behind.
    Result<Unit> flush_if_completed_line(Write& inner);
    // Appends as many bytes as fit in the spare capacity, returning that number; never writes.
    usize write_to_buf(::std::span<const u8> bytes);
    // One call to the writer's `write` (or `write_all`, `write_vectored`) with `panicked` set
    // around it; a count beyond the input panics instead of moving past it.
    Result<usize> write_direct(Write& inner, ::std::span<const u8> bytes);
    Result<Unit> write_all_direct(Write& inner, ::std::span<const u8> bytes);
    Result<usize> write_vectored_direct(Write& inner, ::std::span<const IoSlice> bufs);

    // The buffer, leaving this one empty.
    Vec<u8> take_buffer() { return ::std::move(buf_); }

private:
    void append(::std::span<const u8> bytes) {
        if (!bytes.empty()) ::std::memcpy(buf_.data() + buf_.len(), bytes.data(), bytes.size());
        buf_.set_len(buf_.len() + bytes.size());
    }
    // Whether the bytes lie in this writer's own buffer, which flushing rewrites.
    bool aliases(::std::span<const u8> bytes) const;
    Result<usize> write_cold(Write& inner, ::std::span<const u8> bytes);
    Result<Unit> write_all_cold(Write& inner, ::std::span<const u8> bytes);

    Vec<u8> buf_;
    bool panicked_ = false;
};

}  // namespace detail

// The error of taking a `BufWriter` apart after its inner writer panicked: the buffered bytes,
// of which an unknown part was written. Display "BufWriter inner writer panicked, what data
// remains unwritten is not known".
class KELP_API WriterPanicked final : public error::Error {
public:
    explicit WriterPanicked(Vec<u8> buf) : buf_(::std::move(buf)) {}
    Vec<u8> into_inner() && { return ::std::move(buf_); }
    ::std::span<const u8> buffer() const { return buf_.as_slice(); }
    ::kelp::str description() const override;
    core::fmt::Result fmt(core::fmt::Formatter& f) const override;
    // WriterPanicked { buffer: {len}/{capacity} }.
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override;

private:
    Vec<u8> buf_;
};

// A writer (or anything else) handed back with the error that stopped an `into_inner`.
// Display and description are the error's; the error is also the source. (Inside the class
// `Error` names the base, hence `io::Error`.)
template <class T>
class IntoInnerError final : public error::Error {
public:
    IntoInnerError(T value, io::Error error) : value_(::std::move(value)), error_(::std::move(error)) {}
    const io::Error& error() const { return error_; }
    io::Error into_error() && { return ::std::move(error_); }
    T into_inner() && { return ::std::move(value_); }
    ::std::pair<io::Error, T> into_parts() && { return {::std::move(error_), ::std::move(value_)}; }

    ::kelp::str description() const override { return error_.description(); }
    Option<const error::Error&> source() const override { return Option<const error::Error&>(error_); }
    core::fmt::Result fmt(core::fmt::Formatter& f) const override { return error_.fmt(f); }
    // IntoInnerError { error: .., .. } (the value itself is not shown).
    core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override {
        return core::fmt::DebugStruct(f, "IntoInnerError").field("error", error_).finish_non_exhaustive();
    }

private:
    T value_;
    io::Error error_;
};

// Writes through a buffer (8192 bytes by default) to an inner writer. Dropping it flushes the
// buffer, ignoring errors, unless the inner writer was taken out or panicked during a write.
// Not thread-safe: every call needs exclusive access.
template <class W>
class BufWriter final : public Write {
    static_assert(io::detail::stream_of<W, Write>, "BufWriter needs an io::Write");

public:
    explicit BufWriter(W inner) : BufWriter(DEFAULT_BUF_SIZE, static_cast<W&&>(inner)) {}
    // A buffer of exactly `capacity` bytes.
    BufWriter(usize capacity, W inner) : inner_(static_cast<W&&>(inner)), raw_(capacity) {}
    static BufWriter new_(W inner) { return BufWriter(static_cast<W&&>(inner)); }
    static BufWriter with_capacity(usize capacity, W inner) { return BufWriter(capacity, static_cast<W&&>(inner)); }

    // A moved-from writer holds no inner writer: it neither writes nor flushes.
    BufWriter(BufWriter&& o) : inner_(o.inner_.take()), raw_(::std::move(o.raw_)) {}
    // The old writer is flushed and dropped after the new one is installed.
    BufWriter& operator=(BufWriter&& o) noexcept(false) {
        if (this != &o) {
            BufWriter old(::std::move(*this));
            inner_ = o.inner_.take();
            raw_ = ::std::move(o.raw_);
        }
        return *this;
    }
    ~BufWriter() noexcept(false) override {
        if (inner_.is_some() && !raw_.panicked()) (void)raw_.flush_buf(*inner_);
    }

    // The inner writer; panics with "called `Option::unwrap()` on a `None` value" once it has
    // been taken out. Writing to it directly skips the buffered bytes.
    const ::std::remove_reference_t<W>& get_ref(Location loc = Location::caller()) const {
        if (inner_.is_none()) core::panicking::panic("called `Option::unwrap()` on a `None` value", loc);
        return *inner_;
    }
    ::std::remove_reference_t<W>& get_mut(Location loc = Location::caller()) {
        if (inner_.is_none()) core::panicking::panic("called `Option::unwrap()` on a `None` value", loc);
        return *inner_;
    }
    // The buffered bytes not yet handed on.
    ::std::span<const u8> buffer() const { return raw_.buffer(); }
    usize capacity() const { return raw_.capacity(); }

    // Flushes the buffer and returns the inner writer; when flushing fails, this writer (with
    // what is still buffered) and the error.
    ::kelp::Result<W, IntoInnerError<BufWriter>> into_inner() && {
        Result<Unit> r = raw_.flush_buf(get_mut());
        if (r.is_err()) return Err(IntoInnerError<BufWriter>(::std::move(*this), ::std::move(r).unwrap_err_unchecked()));
        return ::kelp::Result<W, IntoInnerError<BufWriter>>::from_ok(
            static_cast<W&&>(::std::move(*this).into_parts().first));
    }
    // The inner writer and the buffered bytes, without writing them; the bytes are a
    // `WriterPanicked` when the inner writer panicked during a write.
    ::std::pair<W, ::kelp::Result<Vec<u8>, WriterPanicked>> into_parts() && {
        (void)get_mut();
        Option<W> taken = inner_.take();
        W inner = static_cast<W&&>(*taken);
        Vec<u8> buf = raw_.take_buffer();
        if (raw_.panicked())
            return {static_cast<W&&>(inner), Err(WriterPanicked(::std::move(buf)))};
        return {static_cast<W&&>(inner), Ok(::std::move(buf))};
    }

    Result<usize> write(::std::span<const u8> buf) override { return raw_.write(get_mut(), buf); }
    Result<Unit> write_all(::std::span<const u8> buf) override { return raw_.write_all(get_mut(), buf); }
    Result<usize> write_vectored(::std::span<const IoSlice> bufs) override {
        return raw_.write_vectored(get_mut(), bufs);
    }
    bool is_write_vectored() const override { return get_ref().is_write_vectored(); }
    Result<Unit> flush() override { return raw_.flush(get_mut()); }

private:
    friend class LineWriter<W>;
    friend class LineWriterShim;

    Option<W> inner_;
    detail::RawBufWriter raw_;
};

}  // namespace kelp::std::io::buffered

namespace kelp::core::fmt {
// BufWriter { writer: .., buffer: {len}/{capacity} }.
template <class W>
struct Debug<::kelp::std::io::buffered::BufWriter<W>> {
    static Result fmt(const ::kelp::std::io::buffered::BufWriter<W>& w, Formatter& f) {
        ::kelp::std::io::buffered::detail::BufferFill fill{w.buffer().size(), w.capacity()};
        return DebugStruct(f, "BufWriter").field("writer", w.get_ref()).field("buffer", fill).finish();
    }
};
}  // namespace kelp::core::fmt
