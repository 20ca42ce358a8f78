/*
 * Moves bytes from an inner reader to callers through one fixed buffer, or past it when nothing is
 * buffered and the request is at least as large as the buffer. A refill overwrites the buffer from
 * its start, so it must wait until the earlier bytes are handed out. Both read paths call the
 * inner reader at most once per request.
 */
#include "std/src/io/buffered/bufreader.h"

#include "core/src/fmt/macros.h"

namespace kelp::std::io::buffered::detail {

RawBufReader::RawBufReader(usize capacity, Initializer init) {
    Vec<u8> v = Vec<u8>::with_capacity(capacity);
    v.set_len(capacity);
    init.initialize(v.as_mut_slice());
    buf_ = ::std::move(v).into_boxed_slice();
}

Result<::std::span<const u8>> RawBufReader::refill(Read& inner) {
    ::std::span<u8> whole(buf_.begin(), buf_.len());
    // An error returns here with both bounds untouched.
    usize n = KELP_TRY(inner.read(whole));
    check_claim(n, whole.size());
    pos_ = 0;
    cap_ = n;
    return Ok(buffer());
}

Result<usize> RawBufReader::read_empty(Read& inner, ::std::span<u8> out) {
    // Nothing buffered and a request at least as large as the buffer: one read straight into
    // the caller's memory saves a copy.
    if (out.size() >= capacity()) {
        discard_buffer();
        return inner.read(out);
    }
    KELP_TRY(refill(inner));
    usize n = cap_ < out.size() ? cap_ : out.size();
    copy_out(out.data(), n);
    return Ok(n);
}

Result<usize> RawBufReader::read_vectored(Read& inner, ::std::span<IoSliceMut> bufs) {
    usize total = IoSliceMut::total_len(bufs);
    // With bytes still buffered, a direct read would deliver later bytes first.
    if (pos_ == cap_ && total >= capacity()) {
        discard_buffer();
        return inner.read_vectored(bufs);
    }
    KELP_TRY(fill_buf(inner));
    usize n = 0;
    // With 3 bytes buffered, slices of 2 and 4 take 2 and 1, and the result is 3.
    for (IoSliceMut& b : bufs) {
        if (pos_ == cap_) break;
        usize have = cap_ - pos_;
        usize take = have < b.len() ? have : b.len();
        copy_out(b.as_mut_slice().data(), take);
        n += take;
    }
    return Ok(n);
}

}  // namespace kelp::std::io::buffered::detail

namespace kelp::core::fmt {
Result Debug<::kelp::std::io::buffered::detail::BufferFill>::fmt(
    const ::kelp::std::io::buffered::detail::BufferFill& b, Formatter& f) {
    return KELP_WRITE(f, "{}/{}", b.len, b.capacity);
}
}  // namespace kelp::core::fmt
