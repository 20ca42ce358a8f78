/*
 * Compares parsed decimals and exposes the inline parser as ordinary functions.
 */
#include "core/src/num/dec2flt/parse.h"

#include <algorithm>

#include "core/src/num/dec2flt/parse_impl.h"

namespace kelp::core::num::dec2flt::parse {

bool operator==(const Decimal& a, const Decimal& b) {
    // Compares spelling, not value: 1.5 and 1.50 differ.
    return ::std::ranges::equal(a.integral, b.integral) && ::std::ranges::equal(a.fractional, b.fractional) &&
           a.exp == b.exp;
}

::std::pair<Sign, ::std::span<const u8>> extract_sign(::std::span<const u8> s) { return detail::extract_sign(s); }

// With COLLECT false the null `Leading` is never dereferenced.
ParseResult parse_decimal(::std::span<const u8> s) { return detail::parse_decimal<false>(s, nullptr); }

}  // namespace kelp::core::num::dec2flt::parse
