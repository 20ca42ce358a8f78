#include "std/src/io/copy.h"

#include "core/src/slice/index.h"

namespace kelp::std::io {

namespace detail {
// The kernel-assisted path (copy_file_range, sendfile, splice) for descriptor pairs; none of
// the streams qualifies yet, so every copy takes the portable loop.
Option<Result<u64>> kernel_copy(Read&, Write&) { return {}; }
}  // namespace detail

Result<u64> copy(Read& reader, Write& writer) {
    Option<Result<u64>> fast = detail::kernel_copy(reader, writer);
    if (fast.is_some()) return ::std::move(fast).unwrap_unchecked();
    return generic_copy(reader, writer);
}

Result<u64> generic_copy(Read& reader, Write& writer) {
    u8 buf[DEFAULT_BUF_SIZE];
    ::std::span<u8> whole(buf, sizeof buf);
    reader.initializer().initialize(whole);
    u64 written = 0;
    for (;;) {
        Result<usize> r = reader.read(whole);
        if (r.is_err()) {
            if (detail::interrupted(r.error())) continue;
            return Err(::std::move(r).unwrap_err_unchecked());
        }
        usize n = r.value();
        if (n == 0) return Ok(written);
        // A reader reporting more than the buffer holds must not send the bytes beyond it.
        if (n > whole.size()) [[unlikely]]
            core::slice::index::slice_end_index_len_fail(n, whole.size());
        KELP_TRY(writer.write_all(whole.first(n)));
        written += n;
    }
}

}  // namespace kelp::std::io
