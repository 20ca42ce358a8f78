/*
 * Moves byte views forward, applies the buffer zeroing policy and formats these types for
 * debugging. Both slice types share one template for advancing a sequence, which drops whole
 * slices and leaves the remainder to the slice's own advance. Advancing changes pointers and
 * lengths, not the viewed bytes.
 */
#include "std/src/io/io_slice.h"

#include <cstring>

#include "core/src/panicking/panicking.h"

namespace kelp::std::io {

namespace {
template <class S>
::std::span<S> advance_slices(::std::span<S> bufs, usize n) {
    usize remove = 0, accumulated = 0;
    for (const S& b : bufs) {
        // The subtraction cannot wrap, as accumulated never exceeds n. With lengths 3 and 5 and n
        // = 4, the first slice is dropped, 5 > 1 stops the loop, and the second loses 1 byte.
        if (b.len() > n - accumulated) break;
        accumulated += b.len();
        ++remove;
    }
    bufs = bufs.subspan(remove);
    if (!bufs.empty())
        bufs[0].advance(n - accumulated);
    else if (n > accumulated)
        // A writer that claims more than it was given: going on would skip bytes and report success.
        core::panicking::panic("advancing io slices beyond their length");
    return bufs;
}
}  // namespace

void IoSlice::advance(usize n) {
    // Checked before the subtraction, which would otherwise wrap to a huge length.
    if (vec_.iov_len < n) core::panicking::panic("advancing IoSlice beyond its length");
    vec_.iov_len -= n;
    vec_.iov_base = static_cast<u8*>(vec_.iov_base) + n;
}

::std::span<IoSlice> IoSlice::advance(::std::span<IoSlice> bufs, usize n) { return advance_slices(bufs, n); }

void IoSliceMut::advance(usize n) {
    if (vec_.iov_len < n) core::panicking::panic("advancing IoSlice beyond its length");
    vec_.iov_len -= n;
    vec_.iov_base = static_cast<u8*>(vec_.iov_base) + n;
}

::std::span<IoSliceMut> IoSliceMut::advance(::std::span<IoSliceMut> bufs, usize n) {
    return advance_slices(bufs, n);
}

void Initializer::initialize(::std::span<u8> buf) const {
    // An empty span may carry a null pointer, which memset must not be given.
    if (zero_ && !buf.empty()) ::std::memset(buf.data(), 0, buf.size());
}

}  // namespace kelp::std::io

namespace kelp::core::fmt {

namespace {
Result bytes_list(::std::span<const u8> bytes, Formatter& f) {
    auto list = f.debug_list();
    for (const u8& b : bytes) list.entry(b);
    return list.finish();
}
}  // namespace

Result Debug<::kelp::std::io::IoSlice>::fmt(const ::kelp::std::io::IoSlice& s, Formatter& f) {
    return bytes_list(s.as_slice(), f);
}

Result Debug<::kelp::std::io::IoSliceMut>::fmt(const ::kelp::std::io::IoSliceMut& s, Formatter& f) {
    return bytes_list(s.as_slice(), f);
}

Result Debug<::kelp::std::io::Initializer>::fmt(const ::kelp::std::io::Initializer& i, Formatter& f) {
    return f.debug_tuple("Initializer").field(i.should_initialize()).finish();
}

Result Debug<::kelp::std::io::SeekFrom>::fmt(const ::kelp::std::io::SeekFrom& s, Formatter& f) {
    using W = ::kelp::std::io::SeekFrom::Whence;
    switch (s.whence()) {
        // Read back as unsigned, so offsets above the i64 maximum do not print as negative.
        case W::Start: return f.debug_tuple("Start").field(s.start()).finish();
        case W::End: return f.debug_tuple("End").field(s.offset()).finish();
        case W::Current: return f.debug_tuple("Current").field(s.offset()).finish();
    }
    // Each Whence value returns above; a new one needs its own case, since reaching this is
    // undefined behaviour.
    __builtin_unreachable();
}

}  // namespace kelp::core::fmt
