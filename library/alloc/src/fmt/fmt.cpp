#include "alloc/src/fmt/fmt.h"

#include <cstring>

namespace kelp::alloc::fmt {

core::fmt::Result StringWriter::write_str(::kelp::str text) {
    // Most pieces and arguments are short: copy them inline with overlapping word moves instead
    // of a call to memcpy.
    Vec<u8>& v = s_->as_mut_vec();
    usize n = text.len();
    usize len = v.len();
    if (KELP_LIKELY(n <= 16 && v.capacity() - len >= n)) {
        u8* dst = v.as_mut_ptr() + len;
        const char* src = text.data();
        if (n >= 8) {
            u64 a, b;
            ::std::memcpy(&a, src, 8);
            ::std::memcpy(&b, src + n - 8, 8);
            ::std::memcpy(dst, &a, 8);
            ::std::memcpy(dst + n - 8, &b, 8);
        } else if (n >= 4) {
            u32 a, b;
            ::std::memcpy(&a, src, 4);
            ::std::memcpy(&b, src + n - 4, 4);
            ::std::memcpy(dst, &a, 4);
            ::std::memcpy(dst + n - 4, &b, 4);
        } else {
            for (usize i = 0; i < n; ++i) dst[i] = static_cast<u8>(src[i]);
        }
        v.set_len(len + n);
        return Ok();
    }
    s_->push_str(text);
    return Ok();
}

core::fmt::Result StringWriter::write_char(char32_t c) {
    s_->push(c);
    return Ok();
}

String format(const core::fmt::Arguments& args, Location loc) {
    String out = String::with_capacity(args.estimated_capacity());
    StringWriter w(out);
    core::fmt::write(w, args).expect("a formatting trait implementation returned an error", loc);
    return out;
}

}  // namespace kelp::alloc::fmt
