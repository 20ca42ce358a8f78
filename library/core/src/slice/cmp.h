// Equality and lexicographic order of slices, and prefix and suffix tests, for any contiguous
// ranges (spans, `Vec`, arrays). Byte slices compare with one block comparison.
#pragma once

#include <compare>
#include <cstring>
#include <span>
#include <type_traits>

#include "core/src/primitive.h"
#include "core/src/slice/contiguous.h"

namespace kelp::core::slice {

namespace detail {
// Element types whose order is the order of their bytes as unsigned values.
template <class T>
inline constexpr bool bytewise_ordered = ::std::is_same_v<T, u8> || ::std::is_same_v<T, char8_t> ||
                                         ::std::is_same_v<T, unsigned char> || ::std::is_same_v<T, ::std::byte>;
// Element types whose equality is the equality of their bytes.
template <class T>
inline constexpr bool bytewise_equal = bytewise_ordered<T> || ::std::is_same_v<T, i8> || ::std::is_same_v<T, char>;

inline int compare_bytes(const void* a, const void* b, usize n) { return n == 0 ? 0 : ::std::memcmp(a, b, n); }
}  // namespace detail

// Equal lengths and equal elements in order.
template <class A, class B>
bool eq(const A& a, const B& b) {
    auto x = detail::const_span_of(a);
    auto y = detail::const_span_of(b);
    if (x.size() != y.size()) return false;
    using T = typename decltype(x)::value_type;
    if constexpr (detail::bytewise_equal<T> && ::std::is_same_v<T, typename decltype(y)::value_type>) {
        return detail::compare_bytes(x.data(), y.data(), x.size()) == 0;
    } else {
        for (usize i = 0; i < x.size(); ++i)
            if (!(x[i] == y[i])) return false;
        return true;
    }
}

// Lexicographic order: the first differing element of the common prefix decides; with an equal
// common prefix the shorter slice is less. Bytes compare as unsigned values.
template <class A, class B>
auto cmp(const A& a, const B& b) {
    auto x = detail::const_span_of(a);
    auto y = detail::const_span_of(b);
    using T = typename decltype(x)::value_type;
    using U = typename decltype(y)::value_type;
    usize n = x.size() < y.size() ? x.size() : y.size();
    if constexpr (detail::bytewise_ordered<T> && ::std::is_same_v<T, U>) {
        int c = detail::compare_bytes(x.data(), y.data(), n);
        if (c != 0) return c < 0 ? ::std::strong_ordering::less : ::std::strong_ordering::greater;
        return x.size() <=> y.size();
    } else {
        using R = ::std::common_comparison_category_t<::std::compare_three_way_result_t<T, U>, ::std::strong_ordering>;
        for (usize i = 0; i < n; ++i)
            if (auto c = x[i] <=> y[i]; c != 0) return R(c);
        return R(x.size() <=> y.size());
    }
}

// Whether the slice begins (ends) with the other; false when it is shorter.
template <class A, class B>
bool starts_with(const A& s, const B& prefix) {
    auto x = detail::const_span_of(s);
    auto p = detail::const_span_of(prefix);
    return p.size() <= x.size() && eq(x.first(p.size()), p);
}
template <class A, class B>
bool ends_with(const A& s, const B& suffix) {
    auto x = detail::const_span_of(s);
    auto p = detail::const_span_of(suffix);
    return p.size() <= x.size() && eq(x.last(p.size()), p);
}

}  // namespace kelp::core::slice
