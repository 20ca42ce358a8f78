#include "core/src/str/lossy.h"

#include "core/src/char/encode.h"
#include "core/src/char/escape.h"
#include "core/src/fmt/fmt.h"

namespace kelp::core::str::lossy {

Option<Utf8LossyChunk> Utf8LossyChunksIter::next() {
    if (source_.empty()) return {};
    const u8* src = source_.data();
    usize len = source_.size();
    // The chunk scan (accept bytes while they continue a well-formed sequence, a byte past the end
    // failing) stops exactly where validation does, and the bytes it has accepted there are the
    // error length, or all the rest when the input ends inside a sequence. So the validator, with
    // its fast paths, finds each chunk.
    auto r = validations::run_utf8_validation(src, len);
    if (r.is_ok()) {
        Utf8LossyChunk chunk{::kelp::str::from_utf8_unchecked(src, len), {}};
        source_ = {};
        return chunk;
    }
    usize valid = r.error().valid_up_to();
    Option<u8> error_len = r.error().error_len();
    usize broken = error_len.is_some() ? *error_len : len - valid;
    Utf8LossyChunk chunk{::kelp::str::from_utf8_unchecked(src, valid), source_.subspan(valid, broken)};
    source_ = source_.subspan(valid + broken);
    return chunk;
}

}  // namespace kelp::core::str::lossy

namespace kelp::core::fmt {

using core::str::lossy::Utf8Lossy;

Result Display<Utf8Lossy>::fmt(const Utf8Lossy& v, Formatter& f) {
    if (v.bytes().empty()) return f.pad("");
    auto chunks = v.chunks();
    while (auto chunk = chunks.next()) {
        if (chunk->valid.len() == v.bytes().size()) {
            KELP_ASSERT(chunk->broken.empty());
            return f.pad(chunk->valid);
        }
        KELP_TRY(f.write_str(chunk->valid));
        if (!chunk->broken.empty()) KELP_TRY(f.write_char(U'\uFFFD'));
    }
    return Ok();
}

Result Debug<Utf8Lossy>::fmt(const Utf8Lossy& v, Formatter& f) {
    KELP_TRY(f.write_char(U'"'));
    auto chunks = v.chunks();
    while (auto chunk = chunks.next()) {
        KELP_TRY(detail::write_debug_escaped(chunk->valid, f));
        for (u8 b : chunk->broken) {
            const char hex[] = {'\\', 'x', "0123456789abcdef"[b >> 4], "0123456789abcdef"[b & 15]};
            KELP_TRY(f.write_str(::kelp::str::from_utf8_unchecked(hex, sizeof hex)));
        }
    }
    return f.write_char(U'"');
}

}  // namespace kelp::core::fmt
