// Helpers of the float parsing tests: random decimal texts across the whole range, texts at and
// around the halfway points between floats, and the comparison with glibc's strtod/strtof.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <type_traits>

#include "core/num/flt2dec/float_support.h"

namespace parse_test {

using namespace float_test;

inline ::kelp::str view(const ::std::string& s) { return ::kelp::str::from_utf8_unchecked(s.data(), s.size()); }

template <class T>
T glibc_parse(const ::std::string& s) {
    if constexpr (sizeof(T) == 8) return ::std::strtod(s.c_str(), nullptr);
    else return ::std::strtof(s.c_str(), nullptr);
}

template <class T>
auto bits_of(T v) {
    if constexpr (sizeof(T) == 8) return ::std::bit_cast<u64>(v);
    else return ::std::bit_cast<u32>(v);
}

// Our parse of s has exactly the bits of glibc's.
template <class T>
::testing::AssertionResult parses_like_glibc(const ::std::string& s) {
    auto r = ::kelp::core::str::parse<T>(view(s));
    if (r.is_err()) return ::testing::AssertionFailure() << "\"" << s << "\" did not parse";
    T want = glibc_parse<T>(s);
    if (bits_of(r.value()) == bits_of(want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << s << "\": ours " << ::std::hex << bits_of(r.value()) << ", glibc "
                                         << bits_of(want);
}

// 1 to 30 random digits, a point anywhere or nowhere, an exponent that puts the value anywhere
// from far below the smallest subnormal to beyond the largest value (of f64; f32's range is
// inside), and a sign now and then.
inline ::std::string random_text(Rng& rng, int max_dec_exp = 312, int min_dec_exp = -345) {
    ::std::string s;
    if (rng.below(8) == 0) s += rng.below(2) ? '-' : '+';
    usize n = 1 + rng.below(30);
    ::std::string digits;
    for (usize i = 0; i < n; ++i) digits += static_cast<char>('0' + rng.below(10));
    usize point = rng.below(n + 2);  // n + 1: no point
    if (point <= n) digits.insert(point, ".");
    else point = n;
    s += digits;
    int mag = min_dec_exp + static_cast<int>(rng.below(static_cast<u64>(max_dec_exp - min_dec_exp + 1)));
    int exp = mag - static_cast<int>(point);
    if (exp != 0 || rng.below(2)) s += (rng.below(2) ? "e" : "E") + ::std::to_string(exp);
    return s;
}

// The exact decimal expansion of the point halfway between b and the next float up, with `digits`
// significant digits (0: all of them). The wider type (long double for f64) holds the midpoint of
// two floats exactly.
template <class T>
::std::string halfway_text(T b, int digits = 0) {
    using Wide = ::std::conditional_t<sizeof(T) == 8, long double, f64>;
    Wide lo = b, hi = ::std::nextafter(b, ::std::numeric_limits<T>::infinity());
    if (b == ::std::numeric_limits<T>::max()) hi = ::std::ldexp(Wide(1), ::std::numeric_limits<T>::max_exponent);
    Wide mid = (lo + hi) / 2;
    static char buf[2000];
    int precision = digits > 0 ? digits - 1 : 1100;
    if constexpr (sizeof(T) == 8) ::std::snprintf(buf, sizeof buf, "%.*Le", precision, mid);
    else ::std::snprintf(buf, sizeof buf, "%.*e", precision, mid);
    ::std::string s(buf);
    if (digits == 0) {
        // Drop the zeros after the end of the expansion.
        usize e = s.find('e');
        usize last = s.find_last_not_of('0', e - 1);
        s = s.substr(0, last + 1) + s.substr(e);
    }
    return s;
}

// The halfway point of a random float, exactly and nudged: cut short (rounding down), followed by
// a 1 hundreds of digits later (rounding up), and with the last digit changed.
template <class T>
::std::vector<::std::string> near_halfway_texts(Rng& rng) {
    T b;
    do {
        if constexpr (sizeof(T) == 8) b = f64_from(rng() & 0x7FEFFFFFFFFFFFFFull);
        else b = f32_from(static_cast<u32>(rng()) & 0x7F7FFFFFu);
    } while (!(b >= 0) || b == ::std::numeric_limits<T>::max());
    ::std::string exact = halfway_text(b);
    usize e = exact.find('e');
    ::std::string mant = exact.substr(0, e), tail = exact.substr(e);
    ::std::vector<::std::string> out{exact};
    out.push_back(mant + ::std::string(1 + rng.below(400), '0') + "1" + tail);
    if (mant.size() > 3) {
        ::std::string down = mant;
        down.back() = static_cast<char>(down.back() - 1);
        out.push_back(down + tail);
        out.push_back(mant.substr(0, 3 + rng.below(mant.size() - 2)) + tail);
    }
    return out;
}

}  // namespace parse_test
