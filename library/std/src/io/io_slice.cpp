#include "std/src/io/io_slice.h"

#include <cstring>

#include "core/src/panicking/panicking.h"

namespace kelp::std::io {

namespace {
template <class S>
::std::span<S> advance_slices(::std::span<S> bufs, usize n) {
    usize remove = 0, accumulated = 0;
    for (const S& b : bufs) {
        if (accumulated + b.len() > n) break;
        accumulated += b.len();
        ++remove;
    }
    bufs = bufs.subspan(remove);
    if (!bufs.empty()) bufs[0].advance(n - accumulated);
    return bufs;
}
}  // namespace

void IoSlice::advance(usize n) {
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
    if (zero_ && !buf.empty()) ::std::memset(buf.data(), 0, buf.size());
}

}  // namespace kelp::std::io

