/*
 * Queues small writes in a fixed-capacity buffer and sends large ones straight to the inner writer
 * once the queue is empty, so bytes reach it in the order they were accepted. The cold paths flush
 * when input does not fit, then choose between appending and a direct write. Calls that pass bytes
 * to the inner writer are bracketed by `panicked_`, which later stops the destructor from writing
 * the buffer again.
 */
#include "std/src/io/buffered/bufwriter.h"

#include <cstdint>

#include "core/src/fmt/macros.h"

namespace kelp::std::io::buffered::detail {

namespace {

using io::detail::interrupted;

}  // namespace

// Testing the start address is enough for a view of buffered bytes; an empty span never counts.
bool RawBufWriter::aliases(::std::span<const u8> bytes) const {
    auto p = reinterpret_cast<uintptr_t>(bytes.data());
    auto base = reinterpret_cast<uintptr_t>(buf_.as_ptr());
    return !bytes.empty() && p >= base && p < base + buf_.capacity();
}

Result<usize> RawBufWriter::write_direct(Write& inner, ::std::span<const u8> bytes) {
    panicked_ = true;
    Result<usize> r = inner.write(bytes);
    // A writer claiming more than it was given cannot say what it wrote: like a panic inside it.
    if (r.is_ok()) check_claim(r.value(), bytes.size());
    panicked_ = false;
    return r;
}

Result<Unit> RawBufWriter::write_all_direct(Write& inner, ::std::span<const u8> bytes) {
    panicked_ = true;
    Result<Unit> r = inner.write_all(bytes);
    panicked_ = false;
    return r;
}

Result<usize> RawBufWriter::write_vectored_direct(Write& inner, ::std::span<const IoSlice> bufs) {
    panicked_ = true;
    Result<usize> r = inner.write_vectored(bufs);
    if (r.is_ok()) check_claim(r.value(), IoSlice::total_len(bufs));
    panicked_ = false;
    return r;
}

Result<Unit> RawBufWriter::flush_buf(Write& inner) {
    // Drops the written prefix however the loop ends, unwinding included.
    struct DropWritten {
        Vec<u8>& buf;
        usize written = 0;
        // `memmove` is needed because the ranges can overlap: with 10 bytes buffered and 4
        // written, the last 6 move to the front and the length becomes 6.
        ~DropWritten() {
            if (written == 0) return;
            usize rest = buf.len() - written;
            if (rest != 0) ::std::memmove(buf.data(), buf.data() + written, rest);
            buf.set_len(rest);
        }
    } guard{buf_};
    while (guard.written < buf_.len()) {
        ::std::span<const u8> rest(buf_.as_ptr() + guard.written, buf_.len() - guard.written);
        panicked_ = true;
        Result<usize> r = inner.write(rest);
        if (r.is_ok()) check_claim(r.value(), rest.size());
        panicked_ = false;
        if (r.is_ok()) {
            usize n = r.value();
            if (n == 0) return Err(Error::new_(ErrorKind::WriteZero, "failed to write the buffered data"));
            // An interrupted call skips this, so the next pass offers the same bytes again.
            guard.written += n;
        } else if (!interrupted(r.error())) {
            return Err(::std::move(r).unwrap_err_unchecked());
        }
    }
    return Ok();
}

Result<Unit> RawBufWriter::flush(Write& inner) {
    // On failure the inner writer is not flushed.
    KELP_TRY(flush_buf(inner));
    return inner.flush();
}

Result<Unit> RawBufWriter::flush_if_completed_line(Write& inner) {
    if (!buf_.is_empty() && buf_.as_ptr()[buf_.len() - 1] == '\n') return flush_buf(inner);
    return Ok();
}

usize RawBufWriter::write_to_buf(::std::span<const u8> bytes) {
    // With capacity 8 and 6 bytes buffered, an input of 5 gives 2.
    usize n = bytes.size() < spare_capacity() ? bytes.size() : spare_capacity();
    append(bytes.first(n));
    return n;
}

Result<usize> RawBufWriter::write_cold(Write& inner, ::std::span<const u8> bytes) {
    if (bytes.size() > spare_capacity()) {
        // Flushing moves the buffered bytes, so a view of them is copied first.
        if (aliases(bytes)) {
            Vec<u8> copy = Vec<u8>::from(bytes);
            // The copy lies outside the buffer, so this recursion goes one level deep and then
            // flushes.
            return write_cold(inner, copy.as_slice());
        }
        // An error here means none of `bytes` was accepted.
        KELP_TRY(flush_buf(inner));
    }
    // Input this large that skipped the flush found an empty buffer, so nothing is overtaken. With
    // capacity 8 and 5 buffered, an input of 4 is flushed for and then appended, while one of 8
    // goes direct.
    if (bytes.size() >= buf_.capacity()) return write_direct(inner, bytes);
    append(bytes);
    return Ok(bytes.size());
}

Result<Unit> RawBufWriter::write_all_cold(Write& inner, ::std::span<const u8> bytes) {
    if (bytes.size() > spare_capacity()) {
        if (aliases(bytes)) {
            Vec<u8> copy = Vec<u8>::from(bytes);
            return write_all_cold(inner, copy.as_slice());
        }
        KELP_TRY(flush_buf(inner));
    }
    // Unlike `write_cold`, the direct call here must take the whole input or fail.
    if (bytes.size() >= buf_.capacity()) return write_all_direct(inner, bytes);
    append(bytes);
    return Ok();
}

Result<usize> RawBufWriter::write_vectored(Write& inner, ::std::span<const IoSlice> bufs) {
    usize total = IoSlice::total_len(bufs);
    if (total > spare_capacity()) {
        for (const IoSlice& b : bufs) {
            if (!aliases(b.as_slice())) continue;
            // A view of our own bytes among the slices: gather them into one copy first.
            Vec<u8> copy = Vec<u8>::with_capacity(total);
            for (const IoSlice& c : bufs) copy.extend_from_slice(c.as_slice());
            // One aliasing slice makes the whole request a plain `write` of contiguous bytes,
            // which keeps the slices' order.
            return write(inner, copy.as_slice());
        }
        KELP_TRY(flush_buf(inner));
    }
    if (total >= buf_.capacity()) return write_vectored_direct(inner, bufs);
    // The total is below the capacity and fits the spare space, so no append can overrun.
    for (const IoSlice& b : bufs) append(b.as_slice());
    return Ok(total);
}

}  // namespace kelp::std::io::buffered::detail

namespace kelp::std::io::buffered {

::kelp::str WriterPanicked::description() const {
    return "BufWriter inner writer panicked, what data remains unwritten is not known";
}

core::fmt::Result WriterPanicked::fmt(core::fmt::Formatter& f) const {
    return f.write_str(description());
}

core::fmt::Result WriterPanicked::fmt_debug(core::fmt::Formatter& f) const {
    detail::BufferFill fill{buf_.len(), buf_.capacity()};
    return core::fmt::DebugStruct(f, "WriterPanicked").field("buffer", fill).finish();
}

}  // namespace kelp::std::io::buffered
