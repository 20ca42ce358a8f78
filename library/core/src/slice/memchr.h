// Byte search in byte slices without the C library: the first or the last index of a byte,
// scanning two aligned 8-byte words per step.
#pragma once

#include <span>

#include "core/src/option/option.h"

namespace kelp::core::slice::memchr {

// The long-input path of `memchr`: bytes up to the first aligned address, then two aligned words
// per step, then the tail.
KELP_API Option<usize> memchr_general_case(u8 x, ::std::span<const u8> text);

// Index of the first occurrence of x in text, or none.
inline Option<usize> memchr(u8 x, ::std::span<const u8> text) {
    // Below 16 bytes the alignment and word set-up costs more than it saves.
    if (text.size() < 16) {
        for (usize i = 0; i < text.size(); ++i)
            if (text[i] == x) return i;
        return None;
    }
    return memchr_general_case(x, text);
}

// Index of the last occurrence of x in text, or none.
KELP_API Option<usize> memrchr(u8 x, ::std::span<const u8> text);

}  // namespace kelp::core::slice::memchr
