/*
 * Appends written bytes to the borrowed vector, so flushing has nothing to do; the vectored path
 * first checks whether its input views the vector itself.
 */
#include "std/src/io/impls.h"

#include <cstring>

namespace kelp::std::io {

Result<usize> VecWriter::write(::std::span<const u8> buf) {
    vec_->extend_from_slice(buf);
    return Ok(buf.size());
}

Result<usize> VecWriter::write_vectored(::std::span<const IoSlice> bufs) {
    usize total = IoSlice::total_len(bufs);
    bool own = false;
    const u8* base = vec_->as_ptr();
    for (const IoSlice& b : bufs) {
        const u8* p = b.as_slice().data();
        // A non-empty slice starting within the vector's current bytes counts as its own; an empty
        // vector has none to view.
        own = own || (b.len() != 0 && vec_->len() != 0 && p >= base && p < base + vec_->len());
    }
    if (own) {
        // Reserving may move the bytes a slice views: append one copy of all of them.
        Vec<u8> joined = Vec<u8>::with_capacity(total);
        for (const IoSlice& b : bufs) joined.extend_from_slice(b.as_slice());
        vec_->extend_from_slice(joined.as_slice());
        return Ok(total);
    }
    // No slice starts in the vector here, so growing it does not move bytes still to be read.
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
