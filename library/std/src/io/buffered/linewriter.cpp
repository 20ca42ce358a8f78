#include "std/src/io/buffered/linewriter.h"

#include "std/src/sys/unix/memchr.h"

namespace kelp::std::io::buffered {

namespace {

using sys::unix::memchr::memchr;
using sys::unix::memchr::memrchr;

}  // namespace

Result<usize> LineWriterShim::write(::std::span<const u8> bytes) {
    Option<usize> newline = memrchr('\n', bytes);
    if (newline.is_none()) {
        KELP_TRY(buffer_->flush_if_completed_line(*inner_));
        return buffer_->write(*inner_, bytes);
    }
    usize lines_len = *newline + 1;
    // Earlier output goes first; the lines then go out without being copied.
    KELP_TRY(buffer_->flush_buf(*inner_));
    usize flushed = KELP_TRY(buffer_->write_direct(*inner_, bytes.first(lines_len)));
    if (flushed == 0) return Ok(usize{0});

    // After a partial write, buffer only the rest of the complete lines (so that the buffer
    // never ends with half a line followed by more), or as much of them as fits, cut after
    // the last line feed in that part.
    ::std::span<const u8> tail;
    if (flushed >= lines_len) {
        tail = bytes.subspan(flushed);
    } else if (lines_len - flushed <= buffer_->capacity()) {
        tail = bytes.subspan(flushed, lines_len - flushed);
    } else {
        ::std::span<const u8> scan = bytes.subspan(flushed, buffer_->capacity());
        Option<usize> last = memrchr('\n', scan);
        tail = last.is_some() ? scan.first(*last + 1) : scan;
    }
    return Ok(flushed + buffer_->write_to_buf(tail));
}

Result<usize> LineWriterShim::write_vectored(::std::span<const IoSlice> bufs) {
    if (!inner_->is_write_vectored()) {
        for (const IoSlice& b : bufs)
            if (b.len() != 0) return write(b.as_slice());
        return Ok(usize{0});
    }
    // The slices up to and including the last one that holds a line feed.
    usize lines_end = 0;
    for (usize i = bufs.size(); i-- > 0;)
        if (memchr('\n', bufs[i].as_slice()).is_some()) {
            lines_end = i + 1;
            break;
        }
    if (lines_end == 0) {
        KELP_TRY(buffer_->flush_if_completed_line(*inner_));
        return buffer_->write_vectored(*inner_, bufs);
    }
    KELP_TRY(buffer_->flush_buf(*inner_));
    ::std::span<const IoSlice> lines = bufs.first(lines_end), tail = bufs.subspan(lines_end);
    usize flushed = KELP_TRY(buffer_->write_vectored_direct(*inner_, lines));
    if (flushed == 0) return Ok(usize{0});
    if (flushed < IoSlice::total_len(lines)) return Ok(flushed);

    // The count returned must stay representable, however long the slices claim to be.
    usize room = ~usize{0} - flushed, buffered = 0;
    for (const IoSlice& b : tail) {
        if (b.len() == 0) continue;
        usize take = b.len() < room - buffered ? b.len() : room - buffered;
        usize n = buffer_->write_to_buf(b.as_slice().first(take));
        if (n == 0) break;
        buffered += n;
    }
    return Ok(flushed + buffered);
}

Result<Unit> LineWriterShim::write_all(::std::span<const u8> bytes) {
    Option<usize> newline = memrchr('\n', bytes);
    if (newline.is_none()) {
        KELP_TRY(buffer_->flush_if_completed_line(*inner_));
        return buffer_->write_all(*inner_, bytes);
    }
    ::std::span<const u8> lines = bytes.first(*newline + 1), tail = bytes.subspan(*newline + 1);
    if (buffer_->buffer().empty()) {
        KELP_TRY(buffer_->write_all_direct(*inner_, lines));
    } else {
        // One write for the old and the new complete lines.
        KELP_TRY(buffer_->write_all(*inner_, lines));
        KELP_TRY(buffer_->flush_buf(*inner_));
    }
    return buffer_->write_all(*inner_, tail);
}

}  // namespace kelp::std::io::buffered
