/*
 * No operation here returns an error, and the only state is the byte that Repeat copies into its
 * callers' buffers.
 */
#include "std/src/io/util.h"

#include <cstring>

namespace kelp::std::io {

Result<usize> Empty::read(::std::span<u8>) { return Ok(usize{0}); }
Initializer Empty::initializer() const { return Initializer::nop(); }
Result<::std::span<const u8>> Empty::fill_buf() { return Ok(::std::span<const u8>()); }
void Empty::consume(usize) {}
Result<u64> Empty::seek(SeekFrom) { return Ok(u64{0}); }
Result<u64> Empty::stream_len() { return Ok(u64{0}); }
Result<u64> Empty::stream_position() { return Ok(u64{0}); }

Result<usize> Repeat::read(::std::span<u8> buf) {
    // An empty span may hold a null pointer, which memset must not be given even for a length of
    // zero.
    if (!buf.empty()) ::std::memset(buf.data(), byte_, buf.size());
    return Ok(buf.size());
}

Result<usize> Repeat::read_vectored(::std::span<IoSliceMut> bufs) {
    usize total = 0;
    // The unchecked unwrap relies on read returning Ok for every buffer; slices of 3 and 5 bytes
    // give 8.
    for (IoSliceMut& b : bufs) total += read(b.as_mut_slice()).unwrap_unchecked();
    return Ok(total);
}

Initializer Repeat::initializer() const { return Initializer::nop(); }

Result<usize> Sink::write(::std::span<const u8> buf) { return Ok(buf.size()); }

Result<usize> Sink::write_vectored(::std::span<const IoSlice> bufs) {
    return Ok(IoSlice::total_len(bufs));
}

bool Sink::is_write_vectored() const { return true; }

Result<Unit> Sink::flush() { return Ok(); }

}  // namespace kelp::std::io
