// Dissecting decimal text: the sign, and the digits and exponent of an unsigned decimal.
#pragma once

#include <span>
#include <utility>

#include "core/src/primitive.h"

namespace kelp::core::num::dec2flt::parse {

enum class Sign : u8 { Positive, Negative };

// The digits before and after the point (slices of the input, either may be empty) and the
// explicit exponent (fewer than 18 decimal digits): the value is integral·fractional read as one
// integer, times 10^(exp - fractional.size()).
struct Decimal {
    ::std::span<const u8> integral;
    ::std::span<const u8> fractional;
    i64 exp = 0;

    static Decimal new_(::std::span<const u8> integral, ::std::span<const u8> fractional, i64 exp) {
        return Decimal{integral, fractional, exp};
    }
    // Equal digits (not the same slices) and exponent.
    KELP_API friend bool operator==(const Decimal& a, const Decimal& b);
};

struct ParseResult {
    enum class Tag : u8 { Valid, ShortcutToInf, ShortcutToZero, Invalid };
    Tag tag = Tag::Invalid;
    Decimal decimal;  // Valid only
};

// A leading '+' or '-' and the text after it; otherwise Positive and the whole text (also for an
// empty text, which is not read).
KELP_API ::std::pair<Sign, ::std::span<const u8>> extract_sign(::std::span<const u8> s);

// Digits, an optional point with digits, an optional 'e'/'E' exponent with an optional sign: at
// least one digit before the exponent, nothing else. An exponent of 18 or more significant digits
// gives ShortcutToInf (positive) or ShortcutToZero (negative) whatever the digits before it.
KELP_API ParseResult parse_decimal(::std::span<const u8> s);

}  // namespace kelp::core::num::dec2flt::parse
