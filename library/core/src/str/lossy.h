// `Utf8Lossy`: a view of arbitrary bytes as valid text runs separated by broken sequences, the
// form in which byte strings are displayed with U+FFFD replacements.
#pragma once

#include <span>

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/str/iter.h"

namespace kelp::core::str::lossy {

// One step of a lossy view: a valid run (possibly empty) followed by one invalid sequence
// (1 to 3 bytes; empty only in the last chunk).
struct Utf8LossyChunk {
    ::kelp::str valid;
    ::std::span<const u8> broken;
};

// The chunks of a byte slice, front to back.
class Utf8LossyChunksIter : public core::iter::RangeFor<Utf8LossyChunksIter> {
public:
    explicit Utf8LossyChunksIter(::std::span<const u8> source) : source_(source) {}
    // The next chunk; none once the input is used up.
    KELP_API Option<Utf8LossyChunk> next();

private:
    ::std::span<const u8> source_;
};

// A borrowed byte slice seen as text with broken sequences.
class Utf8Lossy {
public:
    static Utf8Lossy from_bytes(::std::span<const u8> bytes) { return Utf8Lossy(bytes); }
    static Utf8Lossy from_str(::kelp::str s) { return Utf8Lossy(s.as_bytes()); }
    Utf8LossyChunksIter chunks() const { return Utf8LossyChunksIter(bytes_); }
    ::std::span<const u8> bytes() const { return bytes_; }

private:
    explicit Utf8Lossy(::std::span<const u8> bytes) : bytes_(bytes) {}
    ::std::span<const u8> bytes_;
};

}  // namespace kelp::core::str::lossy

namespace kelp::core::fmt {
// The valid runs with one U+FFFD for each broken sequence. Input that is entirely valid goes
// through `pad`, so width, precision and alignment apply only then.
template <>
struct Display<core::str::lossy::Utf8Lossy> {
    KELP_API static Result fmt(const core::str::lossy::Utf8Lossy& v, Formatter& f);
};
// Double-quoted: valid characters with their debug escapes, broken bytes as \xNN (lower case).
template <>
struct Debug<core::str::lossy::Utf8Lossy> {
    KELP_API static Result fmt(const core::str::lossy::Utf8Lossy& v, Formatter& f);
};
}  // namespace kelp::core::fmt
