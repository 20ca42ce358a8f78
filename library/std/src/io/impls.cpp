#include "std/src/io/impls.h"

#include <cstring>

namespace kelp::std::io {

Result<usize> VecWriter::write(::std::span<const u8> buf) {
    vec_->extend_from_slice(buf);
    return Ok(buf.size());
}

Result<usize> VecWriter::write_vectored(::std::span<const IoSlice> bufs) {
    usize total = 0;
    for (const IoSlice& b : bufs) total += b.len();
    vec_->reserve(total);
    for (const IoSlice& b : bufs) vec_->extend_from_slice(b.as_slice());
    return Ok(total);
}

bool VecWriter::is_write_vectored() const { return true; }

Result<Unit> VecWriter::write_all(::std::span<const u8> buf) {
    vec_->extend_from_slice(buf);
    return Ok();
}

Result<Unit> VecWriter::flush() { return Ok(); }

}  // namespace kelp::std::io
