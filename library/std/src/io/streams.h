// The stream interfaces `Read`, `Write`, `BufRead` and `Seek` with their provided operations,
// and the adapters `Bytes`, `Chain`, `Take`, `Split` and `Lines`.
#pragma once

#include <span>
#include <type_traits>

#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec.h"
#include "core/src/fmt/fmt.h"
#include "core/src/meta/meta.h"
#include "std/src/io/error.h"
#include "std/src/io/io_slice.h"

namespace kelp::std::io {

// The buffer size of the copy loop and of the buffered streams.
inline constexpr usize DEFAULT_BUF_SIZE = 8192;

template <class R>
class Bytes;
template <class A, class B>
class Chain;
template <class R>
class Take;
template <class B>
class Split;
template <class B>
class Lines;

// Reads into the first non-empty slice with a single-buffer read (an empty buffer when all are
// empty). For streams without a gathering read.
template <class F>
Result<usize> default_read_vectored(F&& read, ::std::span<IoSliceMut> bufs) {
    for (IoSliceMut& b : bufs)
        if (b.len() != 0) return read(b.as_mut_slice());
    return read(::std::span<u8>());
}

// Writes the first non-empty slice with a single-buffer write. For streams without a gathering
// write.
template <class F>
Result<usize> default_write_vectored(F&& write, ::std::span<const IoSlice> bufs) {
    for (const IoSlice& b : bufs)
        if (b.len() != 0) return write(b.as_slice());
    return write(::std::span<const u8>());
}

// A source of bytes. Implementations supply `read`; the other operations are built on it, retry
// reads that fail with `Interrupted` and pass other errors up unchanged.
class KELP_API Read {
public:
    // Destroying a stream may flush through code that panics.
    virtual ~Read() noexcept(false) {}

    // Reads at most buf.size() bytes into buf; 0 means end of stream (or an empty buffer).
    virtual Result<usize> read(::std::span<u8> buf) = 0;
    // Reads into the slices in order; by default into the first non-empty one.
    virtual Result<usize> read_vectored(::std::span<IoSliceMut> bufs);
    // Whether buffers must be zeroed before `read` sees them; by default they must.
    virtual Initializer initializer() const;
    // Appends everything up to end of stream to buf and returns the count. On an error the bytes
    // read before it stay in buf. Panics with "assertion failed: n <= buf.len()" when `read`
    // reports more bytes than it was given.
    virtual Result<usize> read_to_end(Vec<u8>& buf);
    // As `read_to_end` into a string. When the appended bytes are not valid UTF-8 the string is
    // cut back to its old contents and the result is the read error, or else kind `InvalidData`
    // "stream did not contain valid UTF-8".
    virtual Result<usize> read_to_string(String& buf);
    // Fills buf completely. Ending early gives kind `UnexpectedEof` "failed to fill whole buffer",
    // with the bytes read so far left at the front of buf.
    virtual Result<Unit> read_exact(::std::span<u8> buf);

    Read& by_ref() { return *this; }
    // The bytes one at a time.
    Bytes<Read&> bytes();
    // This stream to its end, then `next`.
    Chain<Read&, Read&> chain(Read& next);
    // At most `limit` bytes of this stream.
    Take<Read&> take(u64 limit);
};

// A sink of bytes. Implementations supply `write` and `flush`; the other operations are built on
// them, retry writes that fail with `Interrupted` and pass other errors up unchanged.
class KELP_API Write {
public:
    virtual ~Write() noexcept(false) {}

    // Writes a prefix of buf (possibly all of it) and returns its length.
    virtual Result<usize> write(::std::span<const u8> buf) = 0;
    // Writes a prefix of the slices' bytes in order; by default from the first non-empty one.
    virtual Result<usize> write_vectored(::std::span<const IoSlice> bufs);
    // Whether `write_vectored` handles several slices in one step; by default not.
    virtual bool is_write_vectored() const;
    virtual Result<Unit> flush() = 0;
    // Writes all of buf. A write of 0 bytes gives kind `WriteZero` "failed to write whole buffer".
    virtual Result<Unit> write_all(::std::span<const u8> buf);
    // Writes all bytes of the slices, advancing them in place (see `IoSlice::advance`). Nothing is
    // written when no slice holds data. Errors as `write_all`.
    virtual Result<Unit> write_all_vectored(::std::span<IoSlice> bufs);
    // Formats straight into the stream through `write_all`. A failed write is returned as it is;
    // a formatting failure without one gives kind `Other` "formatter error".
    virtual Result<Unit> write_fmt(const core::fmt::Arguments& args);

    Write& by_ref() { return *this; }
};

// A reader with an internal buffer.
class KELP_API BufRead : public Read {
public:
    // The buffered bytes, refilled from the inner reader when none are left; empty at end of
    // stream. The view is valid until the next operation on the stream.
    virtual Result<::std::span<const u8>> fill_buf() = 0;
    // Marks the first amt buffered bytes as used.
    virtual void consume(usize amt) = 0;
    // Appends bytes up to and including `delimiter` (or to end of stream) to buf and returns the
    // count; 0 at end of stream. On an error the bytes appended before it stay.
    virtual Result<usize> read_until(u8 delimiter, Vec<u8>& buf);
    // Appends one line, its line feed included, as `read_until` with 0x0A, with the UTF-8 check
    // and rollback of `read_to_string`.
    virtual Result<usize> read_line(String& buf);

    BufRead& by_ref() { return *this; }
    // The pieces between `delimiter` bytes, without them.
    Split<BufRead&> split(u8 delimiter);
    // The lines, without their "\n" or "\r\n".
    Lines<BufRead&> lines();
};

// A stream with a position.
class KELP_API Seek {
public:
    virtual ~Seek() noexcept(false) {}

    // Moves the position and returns it, counted from the start.
    virtual Result<u64> seek(SeekFrom pos) = 0;
    // The length of the stream; the position is left where it was.
    virtual Result<u64> stream_len();
    // The position, counted from the start.
    virtual Result<u64> stream_position();
};

namespace detail {
template <class R, class Base>
inline constexpr bool stream_of = ::kelp::core::meta::derived<::std::remove_cvref_t<R>, Base>;

// The buffered side of an adapter C over buffered readers: forwards to C's `buffered_fill` and
// `buffered_consume`, which are compiled only for such adapters.
template <class C>
class BufferedSide : public BufRead {
public:
    Result<::std::span<const u8>> fill_buf() override { return static_cast<C&>(*this).buffered_fill(); }
    void consume(usize amt) override { static_cast<C&>(*this).buffered_consume(amt); }
};
template <class C, bool buffered>
using ReadOrBufRead = ::std::conditional_t<buffered, BufferedSide<C>, Read>;
}  // namespace detail

// The bytes of a reader one at a time; an iterator through `next()`.
template <class R>
class Bytes {
    static_assert(detail::stream_of<R, Read>);

public:
    explicit Bytes(R inner) : inner_(static_cast<R&&>(inner)) {}
    // The next byte; none at end of stream; an error of the reader (reads failing with
    // `Interrupted` are repeated).
    Option<Result<u8>> next() {
        for (;;) {
            u8 byte = 0;
            Result<usize> r = inner_.read(::std::span<u8>(&byte, 1));
            if (r.is_ok()) {
                if (r.value() == 0) return {};
                return Option<Result<u8>>(Result<u8>::from_ok(byte));
            }
            if (detail::interrupted(r.error())) continue;
            return Option<Result<u8>>(Result<u8>::from_err(::std::move(r).unwrap_err_unchecked()));
        }
    }

private:
    R inner_;
};

// The first reader to its end, then the second. A buffered reader when both are.
template <class A, class B>
class Chain final
    : public detail::ReadOrBufRead<Chain<A, B>, detail::stream_of<A, BufRead> && detail::stream_of<B, BufRead>> {
    static_assert(detail::stream_of<A, Read> && detail::stream_of<B, Read>);
    friend class detail::BufferedSide<Chain>;

public:
    Chain(A first, B second) : first_(static_cast<A&&>(first)), second_(static_cast<B&&>(second)) {}

    Result<usize> read(::std::span<u8> buf) override {
        if (!done_first_) {
            usize n = KELP_TRY(first_.read(buf));
            if (n != 0 || buf.empty()) return Ok(n);
            done_first_ = true;
        }
        return second_.read(buf);
    }
    Result<usize> read_vectored(::std::span<IoSliceMut> bufs) override {
        if (!done_first_) {
            usize n = KELP_TRY(first_.read_vectored(bufs));
            bool all_empty = true;
            for (const IoSliceMut& b : bufs) all_empty = all_empty && b.len() == 0;
            if (n != 0 || all_empty) return Ok(n);
            done_first_ = true;
        }
        return second_.read_vectored(bufs);
    }
    Initializer initializer() const override {
        Initializer i = first_.initializer();
        return i.should_initialize() ? i : second_.initializer();
    }

    ::std::remove_reference_t<A>& first() { return first_; }
    ::std::remove_reference_t<B>& second() { return second_; }

private:
    Result<::std::span<const u8>> buffered_fill() {
        if (!done_first_) {
            ::std::span<const u8> buf = KELP_TRY(first_.fill_buf());
            if (!buf.empty()) return Ok(buf);
            done_first_ = true;
        }
        return second_.fill_buf();
    }
    void buffered_consume(usize amt) {
        if (!done_first_)
            first_.consume(amt);
        else
            second_.consume(amt);
    }

    A first_;
    B second_;
    bool done_first_ = false;
};

// At most `limit` bytes of a reader; end of stream once they are read. A buffered reader when
// the inner one is.
template <class R>
class Take final : public detail::ReadOrBufRead<Take<R>, detail::stream_of<R, BufRead>> {
    static_assert(detail::stream_of<R, Read>);
    friend class detail::BufferedSide<Take>;

public:
    Take(R inner, u64 limit) : inner_(static_cast<R&&>(inner)), limit_(limit) {}

    // The number of bytes that may still be read.
    u64 limit() const { return limit_; }
    void set_limit(u64 limit) { limit_ = limit; }
    ::std::remove_reference_t<R>& get_mut() { return inner_; }

    Result<usize> read(::std::span<u8> buf) override {
        if (limit_ == 0) return Ok(usize{0});
        usize max = buf.size() < limit_ ? buf.size() : static_cast<usize>(limit_);
        usize n = KELP_TRY(inner_.read(buf.first(max)));
        // A reader reporting more than it was offered must not wrap the limit around.
        limit_ -= n < limit_ ? n : limit_;
        return Ok(n);
    }
    Initializer initializer() const override { return inner_.initializer(); }

private:
    Result<::std::span<const u8>> buffered_fill() {
        if (limit_ == 0) return Ok(::std::span<const u8>());
        ::std::span<const u8> buf = KELP_TRY(inner_.fill_buf());
        return Ok(buf.size() < limit_ ? buf : buf.first(static_cast<usize>(limit_)));
    }
    void buffered_consume(usize amt) {
        if (amt > limit_) amt = static_cast<usize>(limit_);
        limit_ -= amt;
        inner_.consume(amt);
    }

    R inner_;
    u64 limit_;
};

// The pieces of a buffered reader between delimiter bytes; an iterator through `next()`.
template <class B>
class Split {
    static_assert(detail::stream_of<B, BufRead>);

public:
    Split(B inner, u8 delimiter) : inner_(static_cast<B&&>(inner)), delim_(delimiter) {}
    // The next piece without its delimiter; none at end of stream; or the reader's error.
    Option<Result<Vec<u8>>> next() {
        Vec<u8> buf;
        Result<usize> r = inner_.read_until(delim_, buf);
        if (r.is_err()) return Option<Result<Vec<u8>>>(Result<Vec<u8>>::from_err(::std::move(r).unwrap_err_unchecked()));
        if (r.value() == 0) return {};
        if (buf[buf.len() - 1] == delim_) buf.pop();
        return Option<Result<Vec<u8>>>(Result<Vec<u8>>::from_ok(::std::move(buf)));
    }

private:
    B inner_;
    u8 delim_;
};

// The lines of a buffered reader without "\n" or "\r\n"; an iterator through `next()`.
template <class B>
class Lines {
    static_assert(detail::stream_of<B, BufRead>);

public:
    explicit Lines(B inner) : inner_(static_cast<B&&>(inner)) {}
    // The next line; none at end of stream; or the reader's error (including invalid UTF-8).
    Option<Result<String>> next() {
        String line;
        Result<usize> r = inner_.read_line(line);
        if (r.is_err()) return Option<Result<String>>(Result<String>::from_err(::std::move(r).unwrap_err_unchecked()));
        if (r.value() == 0) return {};
        ::std::span<const u8> b = line.as_bytes();
        if (!b.empty() && b.back() == '\n') {
            line.as_mut_vec().pop();
            b = line.as_bytes();
            if (!b.empty() && b.back() == '\r') line.as_mut_vec().pop();
        }
        return Option<Result<String>>(Result<String>::from_ok(::std::move(line)));
    }

private:
    B inner_;
};

}  // namespace kelp::std::io

namespace kelp::core::fmt {
template <class S>
    requires ::kelp::core::meta::derived<S, ::kelp::std::io::Write>
struct SinkAdapter<S> {
    static ::kelp::std::io::Result<Unit> write_fmt(S& sink, const Arguments& args) { return sink.write_fmt(args); }
};
}  // namespace kelp::core::fmt

namespace kelp::std::io {


}  // namespace kelp::std::io
