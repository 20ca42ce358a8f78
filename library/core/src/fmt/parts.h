// Number text as a sign plus a short list of parts (zero runs, small numbers, copied bytes), built
// by the exponential and float forms and written by `Formatter::pad_formatted_parts`.
#pragma once

#include <span>

#include "core/src/option/option.h"

namespace kelp::core::fmt {

// One piece of number text.
struct Part {
    enum class Tag : u8 { Zero, Num, Copy };
    Tag tag = Tag::Copy;
    u16 value = 0;                  // Num: written in decimal without leading zeros
    usize zeros = 0;                // Zero: that many '0' characters
    ::std::span<const u8> bytes;    // Copy: written as they are

    static constexpr Part zero(usize n) { return {Tag::Zero, 0, n, {}}; }
    static constexpr Part num(u16 v) { return {Tag::Num, v, 0, {}}; }
    static constexpr Part copy(::std::span<const u8> b) { return {Tag::Copy, 0, 0, b}; }

    // The text's length in bytes (a Num part has 1 to 5 digits).
    KELP_API usize len() const;
    // Copies the text into `out`; the number of bytes written, or none when `out` is too short.
    KELP_API Option<usize> write(::std::span<u8> out) const;
};

// A sign text ("", "-" or "+") and the parts that follow it.
struct Formatted {
    ::kelp::str sign;
    ::std::span<const Part> parts;

    // The sign's length plus the parts' lengths.
    KELP_API usize len() const;
    // Copies sign and parts into `out`; the byte count, or none when `out` is too short.
    KELP_API Option<usize> write(::std::span<u8> out) const;
};

}  // namespace kelp::core::fmt
