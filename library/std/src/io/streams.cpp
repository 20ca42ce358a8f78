#include "std/src/io/streams.h"

#include "core/src/slice/index.h"
#include "core/src/str/converts.h"
#include "std/src/sys/unix/memchr.h"

namespace kelp::std::io {

using detail::interrupted;

namespace {

// Sets the vector's length to `len` when it ends, on every path: the read loop exposes spare
// capacity to the reader but never leaves unread bytes inside the length.
struct Guard {
    Vec<u8>& buf;
    usize len;
    ~Guard() { buf.set_len(len); }
};

template <class Span>
Span skip(Span s, usize n) {
    return core::slice::slice_from(s, n);
}

// Runs `fill` on the string's bytes and keeps what it appended only when that is valid UTF-8.
// A panic inside `fill` also cuts the string back, so it never holds broken text.
template <class F>
Result<usize> append_to_string(String& buf, F&& fill) {
    Vec<u8>& bytes = buf.as_mut_vec();
    struct Rollback {
        Vec<u8>& bytes;
        usize len;
        ~Rollback() { bytes.set_len(len); }
    } g{bytes, bytes.len()};
    Result<usize> ret = fill(bytes);
    if (core::str::converts::from_utf8(bytes.as_slice().subspan(g.len)).is_err()) {
        if (ret.is_err()) return ret;
        return Err(Error::new_(ErrorKind::InvalidData, "stream did not contain valid UTF-8"));
    }
    g.len = bytes.len();
    return ret;
}

}  // namespace

Result<usize> Read::read_vectored(::std::span<IoSliceMut> bufs) {
    return default_read_vectored([this](::std::span<u8> b) { return read(b); }, bufs);
}

Initializer Read::initializer() const { return Initializer::zeroing(); }

// The adapters over a stream reference are built here: defined inline, their classes (and through
// their vtables every member) were instantiated in each file that includes the header.
Bytes<Read&> Read::bytes() { return Bytes<Read&>(*this); }
Chain<Read&, Read&> Read::chain(Read& next) { return Chain<Read&, Read&>(*this, next); }
Take<Read&> Read::take(u64 limit) { return Take<Read&>(*this, limit); }
Split<BufRead&> BufRead::split(u8 delimiter) { return Split<BufRead&>(*this, delimiter); }
Lines<BufRead&> BufRead::lines() { return Lines<BufRead&>(*this); }

Result<usize> Read::read_to_end(Vec<u8>& buf) {
    usize start_len = buf.len();
    Guard g{buf, start_len};
    Initializer init = initializer();
    for (;;) {
        if (g.len == buf.len()) {
            // The buffer's own policy at least doubles the capacity, so reserving little is cheap.
            buf.reserve(32);
            usize cap = buf.capacity();
            buf.set_len(cap);
            init.initialize(::std::span<u8>(buf.data() + g.len, cap - g.len));
        }
        ::std::span<u8> spare(buf.data() + g.len, buf.len() - g.len);
        Result<usize> r = read(spare);
        if (r.is_ok()) {
            usize n = r.value();
            if (n == 0) return Ok(g.len - start_len);
            if (n > spare.size()) core::panicking::panic("assertion failed: n <= buf.len()");
            g.len += n;
        } else if (!interrupted(r.error())) {
            return r;
        }
    }
}

Result<usize> Read::read_to_string(String& buf) {
    return append_to_string(buf, [this](Vec<u8>& b) { return read_to_end(b); });
}

Result<Unit> Read::read_exact(::std::span<u8> buf) {
    while (!buf.empty()) {
        Result<usize> r = read(buf);
        if (r.is_ok()) {
            if (r.value() == 0) break;
            buf = skip(buf, r.value());
        } else if (!interrupted(r.error())) {
            return Err(::std::move(r).unwrap_err_unchecked());
        }
    }
    if (!buf.empty()) return Err(Error::new_(ErrorKind::UnexpectedEof, "failed to fill whole buffer"));
    return Ok();
}

Result<usize> Write::write_vectored(::std::span<const IoSlice> bufs) {
    return default_write_vectored([this](::std::span<const u8> b) { return write(b); }, bufs);
}

bool Write::is_write_vectored() const { return false; }

Result<Unit> Write::write_all(::std::span<const u8> buf) {
    while (!buf.empty()) {
        Result<usize> r = write(buf);
        if (r.is_ok()) {
            if (r.value() == 0) return Err(Error::new_(ErrorKind::WriteZero, "failed to write whole buffer"));
            buf = skip(buf, r.value());
        } else if (!interrupted(r.error())) {
            return Err(::std::move(r).unwrap_err_unchecked());
        }
    }
    return Ok();
}

Result<Unit> Write::write_all_vectored(::std::span<IoSlice> bufs) {
    // Drops leading empty slices, so that nothing is written when no slice holds data.
    bufs = IoSlice::advance(bufs, 0);
    while (!bufs.empty()) {
        Result<usize> r = write_vectored(bufs);
        if (r.is_ok()) {
            if (r.value() == 0) return Err(Error::new_(ErrorKind::WriteZero, "failed to write whole buffer"));
            bufs = IoSlice::advance(bufs, r.value());
        } else if (!interrupted(r.error())) {
            return Err(::std::move(r).unwrap_err_unchecked());
        }
    }
    return Ok();
}

Result<Unit> Write::write_fmt(const core::fmt::Arguments& args) {
    // Keeps the stream's own error, which the formatting engine can only report as a bare failure.
    struct Adaptor final : core::fmt::Write {
        explicit Adaptor(io::Write& inner) : inner(inner) {}
        core::fmt::Result write_str(::kelp::str text) override {
            Result<Unit> r = inner.write_all(text.as_bytes());
            if (r.is_ok()) return Ok();
            error = ::std::move(r).unwrap_err_unchecked();
            return Err(core::fmt::Error{});
        }
        io::Write& inner;
        Option<Error> error;
    } out(*this);
    if (core::fmt::write(out, args).is_ok()) return Ok();
    if (out.error.is_some()) return Err(::std::move(out.error).unwrap_unchecked());
    return Err(Error::new_(ErrorKind::Other, "formatter error"));
}

Result<usize> BufRead::read_until(u8 delimiter, Vec<u8>& buf) {
    usize total = 0;
    for (;;) {
        usize used;
        bool done;
        {
            Result<::std::span<const u8>> r = fill_buf();
            if (r.is_err()) {
                if (interrupted(r.error())) continue;
                return Err(::std::move(r).unwrap_err_unchecked());
            }
            ::std::span<const u8> avail = r.value();
            Option<usize> hit = sys::unix::memchr::memchr(delimiter, avail);
            if (hit.is_some()) {
                used = *hit + 1;
                done = true;
            } else {
                used = avail.size();
                done = false;
            }
            buf.extend_from_slice(avail.first(used));
        }
        consume(used);
        total += used;
        if (done || used == 0) return Ok(total);
    }
}

Result<usize> BufRead::read_line(String& buf) {
    return append_to_string(buf, [this](Vec<u8>& b) { return read_until('\n', b); });
}

Result<u64> Seek::stream_len() {
    u64 old_pos = KELP_TRY(seek(SeekFrom::Current(0)));
    u64 len = KELP_TRY(seek(SeekFrom::End(0)));
    // Seeking back costs a call, so skip it when already there.
    if (old_pos != len) KELP_TRY(seek(SeekFrom::Start(old_pos)));
    return Ok(len);
}

Result<u64> Seek::stream_position() { return seek(SeekFrom::Current(0)); }

}  // namespace kelp::std::io
