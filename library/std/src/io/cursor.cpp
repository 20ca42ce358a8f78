#include "std/src/io/cursor.h"

#include <cstring>

namespace kelp::std::io::detail {

namespace {
bool views_into(::std::span<const u8> bytes, const Vec<u8>& vec) {
    const u8* b = vec.as_ptr();
    return !bytes.empty() && vec.len() != 0 && bytes.data() >= b && bytes.data() < b + vec.len();
}
}  // namespace

usize vec_write(u64& pos, Vec<u8>& vec, ::std::span<const u8> buf) {
    if (views_into(buf, vec)) {
        // Growing would move the viewed bytes and overwriting would change them mid-copy: write a
        // copy of them instead.
        Vec<u8> copy = Vec<u8>::from(buf);
        return vec_write(pos, vec, copy.as_slice());
    }
    usize p = static_cast<usize>(pos);
    usize len = vec.len();
    if (len < p) {
        // Zero-fill the gap between the end of the data and the position.
        vec.reserve(p - len);
        ::std::memset(vec.data() + len, 0, p - len);
        vec.set_len(p);
        len = p;
    }
    usize overwrite = len - p < buf.size() ? len - p : buf.size();
    if (overwrite != 0) ::std::memcpy(vec.data() + p, buf.data(), overwrite);
    vec.extend_from_slice(buf.subspan(overwrite));
    pos += buf.size();
    return buf.size();
}

usize vec_write_vectored(u64& pos, Vec<u8>& vec, ::std::span<const IoSlice> bufs) {
    usize total = 0;
    for (const IoSlice& b : bufs) {
        if (views_into(b.as_slice(), vec)) {
            // An earlier slice's write may move or change what a later one views: write one copy
            // of all of them, which is the same as writing them in order.
            Vec<u8> joined;
            for (const IoSlice& c : bufs) joined.extend_from_slice(c.as_slice());
            return vec_write(pos, vec, joined.as_slice());
        }
    }
    for (const IoSlice& b : bufs) total += vec_write(pos, vec, b.as_slice());
    return total;
}

Result<u64> seek_position(u64 base, i64 offset) {
    u64 out;
    bool overflow = offset >= 0 ? __builtin_add_overflow(base, static_cast<u64>(offset), &out)
                                : __builtin_sub_overflow(base, -static_cast<u64>(offset), &out);
    if (overflow) return Err(Error::new_(ErrorKind::InvalidInput, "invalid seek to a negative or overflowing position"));
    return Ok(out);
}

}  // namespace kelp::std::io::detail
