// `BufReader<R>`: a reader that takes large chunks from its inner reader and serves small reads
// and the buffered-reader interface `BufRead` from memory.
#pragma once

#include <cstring>

#include "alloc/src/boxed/boxed.h"
#include "core/src/fmt/builders.h"
#include "core/src/slice/index.h"
#include "std/src/io/streams.h"

namespace kelp::std::io::buffered {

namespace detail {

// Checks that a stream reported at most the `len` bytes it was offered; panics with "range end
// index {n} out of range for slice of length {len}" otherwise, before any bounds move.
inline void check_claim(usize n, usize len, Location loc = Location::caller()) {
    if (n > len) [[unlikely]] core::slice::index::slice_end_index_len_fail(n, len, loc);
}

// The state of a `BufReader` without its reader: a fixed buffer whose bytes pos..cap are read
// from the inner reader and not yet handed out. The reader is passed to every call.
class KELP_API RawBufReader {
public:
    // A buffer of `capacity` bytes, zeroed when `init` asks for it.
    RawBufReader(usize capacity, Initializer init);

    usize capacity() const { return buf_.len(); }
    ::std::span<const u8> buffer() const { return {buf_.begin() + pos_, cap_ - pos_}; }
    usize pos() const { return pos_; }
    usize filled() const { return cap_; }
    void consume(usize amt) { pos_ = amt < cap_ - pos_ ? pos_ + amt : cap_; }
    void discard_buffer() { pos_ = cap_ = 0; }

    Result<::std::span<const u8>> fill_buf(Read& inner) {
        if (pos_ >= cap_) return refill(inner);
        return Ok(buffer());
    }
    Result<usize> read(Read& inner, ::std::span<u8> out) {
        usize have = cap_ - pos_;
        if (KELP_LIKELY(have != 0)) {
            usize n = have < out.size() ? have : out.size();
            copy_out(out.data(), n);
            return Ok(n);
        }
        return read_empty(inner, out);
    }
    // Whole from the buffer when it holds enough; otherwise false and nothing is taken.
    bool read_exact_buffered(::std::span<u8> out) {
        if (out.size() > cap_ - pos_) return false;
        copy_out(out.data(), out.size());
        return true;
    }
    Result<usize> read_vectored(Read& inner, ::std::span<IoSliceMut> bufs);

private:
    void copy_out(u8* dst, usize n) {
        // A single byte is common (byte-wise parsers) and cheaper without the block copy.
        if (n == 1)
            *dst = buf_.begin()[pos_];
        else if (n != 0)
            ::std::memcpy(dst, buf_.begin() + pos_, n);
        pos_ += n;
    }
    Result<::std::span<const u8>> refill(Read& inner);
    Result<usize> read_empty(Read& inner, ::std::span<u8> out);

    Box<u8[]> buf_;
    usize pos_ = 0;
    usize cap_ = 0;
};

// "{filled}/{capacity}" in debug forms.
struct BufferFill {
    usize len;
    usize capacity;
};

}  // namespace detail

// Reads through a buffer of fixed capacity (8192 bytes by default). Reads at least as large as
// the buffer bypass it when it is empty. Not thread-safe: every call needs exclusive access.
template <class R>
class BufReader final : public BufRead {
    static_assert(io::detail::stream_of<R, Read>, "BufReader needs an io::Read");

public:
    explicit BufReader(R inner) : BufReader(DEFAULT_BUF_SIZE, static_cast<R&&>(inner)) {}
    // The buffer is zeroed first only when the inner reader's initializer asks for it.
    BufReader(usize capacity, R inner) : inner_(static_cast<R&&>(inner)), raw_(capacity, inner_.initializer()) {}
    static BufReader new_(R inner) { return BufReader(static_cast<R&&>(inner)); }
    static BufReader with_capacity(usize capacity, R inner) { return BufReader(capacity, static_cast<R&&>(inner)); }

    const ::std::remove_reference_t<R>& get_ref() const { return inner_; }
    // Reading from the inner reader directly skips the buffered bytes.
    ::std::remove_reference_t<R>& get_mut() { return inner_; }
    // The inner reader; buffered bytes are lost.
    R into_inner() && { return static_cast<R&&>(inner_); }
    // The buffered bytes not yet read.
    ::std::span<const u8> buffer() const { return raw_.buffer(); }
    usize capacity() const { return raw_.capacity(); }

    Result<usize> read(::std::span<u8> buf) override { return raw_.read(inner_, buf); }
    Result<usize> read_vectored(::std::span<IoSliceMut> bufs) override { return raw_.read_vectored(inner_, bufs); }
    // From the buffer in one copy when it holds enough, else the provided loop over `read`.
    Result<Unit> read_exact(::std::span<u8> buf) override {
        if (raw_.read_exact_buffered(buf)) return Ok();
        return BufRead::read_exact(buf);
    }
    Initializer initializer() const override { return inner_.initializer(); }
    // The buffered bytes, reading once from the inner reader when there are none; empty at end
    // of stream. An error leaves the buffer as it was.
    Result<::std::span<const u8>> fill_buf() override { return raw_.fill_buf(inner_); }
    // Marks amt bytes as read, at most the buffered ones.
    void consume(usize amt) override { raw_.consume(amt); }

    const detail::RawBufReader& raw() const { return raw_; }

private:
    R inner_;
    detail::RawBufReader raw_;
};

}  // namespace kelp::std::io::buffered

namespace kelp::core::fmt {
template <>
struct Debug<::kelp::std::io::buffered::detail::BufferFill> {
    KELP_API static Result fmt(const ::kelp::std::io::buffered::detail::BufferFill& b, Formatter& f);
};
// BufReader { reader: .., buffer: {buffered}/{capacity} }.
template <class R>
struct Debug<::kelp::std::io::buffered::BufReader<R>> {
    static Result fmt(const ::kelp::std::io::buffered::BufReader<R>& r, Formatter& f) {
        ::kelp::std::io::buffered::detail::BufferFill fill{r.buffer().size(), r.capacity()};
        return DebugStruct(f, "BufReader").field("reader", r.get_ref()).field("buffer", fill).finish();
    }
};
}  // namespace kelp::core::fmt
