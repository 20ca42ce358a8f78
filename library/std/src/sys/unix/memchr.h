// Byte search through the C library's vectorised memchr and memrchr.
#pragma once

#include <string.h>

#include <span>

#include "core/src/option/option.h"

namespace kelp::std::sys::unix::memchr {

// Kept inline: a call into the library per search would cost as much as scanning a short input.
// An empty slice may carry a null pointer, which the C library must never see.

// Index of the first occurrence of x in haystack, or none.
inline Option<usize> memchr(u8 x, ::std::span<const u8> haystack) {
    if (haystack.empty()) return None;
    const void* hit = ::memchr(haystack.data(), x, haystack.size());
    if (hit == nullptr) return None;
    return static_cast<usize>(static_cast<const u8*>(hit) - haystack.data());
}

// Index of the last occurrence of x in haystack, or none.
inline Option<usize> memrchr(u8 x, ::std::span<const u8> haystack) {
    if (haystack.empty()) return None;
    const void* hit = ::memrchr(haystack.data(), x, haystack.size());
    if (hit == nullptr) return None;
    return static_cast<usize>(static_cast<const u8*>(hit) - haystack.data());
}

}  // namespace kelp::std::sys::unix::memchr
