// Helpers of the float conversion tests: a fast random generator, digit extraction from our
// strategies and from the C++ and C libraries, and the normal form they are compared in.
#pragma once


#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/src/num/flt2dec/flt2dec.h"
#include "support/support.h"

namespace float_test {

using namespace kelp::prelude;
namespace flt2dec = kelp::core::num::flt2dec;
namespace grisu = kelp::core::num::flt2dec::strategy::grisu;
namespace dragon = kelp::core::num::flt2dec::strategy::dragon;

// splitmix64.
struct Rng {
    u64 state;
    u64 operator()() {
        u64 z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    u64 below(u64 n) { return (*this)() % n; }
};

// Significant digits without leading or trailing zeros, and the exponent of 0.digits.
struct Digits {
    ::std::string digits;
    int exp = 0;
    bool operator==(const Digits&) const = default;
};

inline ::std::ostream& operator<<(::std::ostream& os, const Digits& d) { return os << "0." << d.digits << "e" << d.exp; }

// The normal form of decimal text "[-]ddd.ddd[e[+-]x]" (C library or C++ library style).
inline Digits normal_form(::std::string_view text) {
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    int e10 = 0;
    usize epos = text.find_first_of("eE");
    if (epos != ::std::string_view::npos) {
        e10 = ::std::stoi(::std::string(text.substr(epos + 1)));
        text = text.substr(0, epos);
    }
    ::std::string digits;
    int point = -1;
    for (char c : text) {
        if (c == '.') point = static_cast<int>(digits.size());
        else digits.push_back(c);
    }
    if (point < 0) point = static_cast<int>(digits.size());
    usize lead = digits.find_first_not_of('0');
    if (lead == ::std::string::npos) return Digits{"", 0};
    digits.erase(0, lead);
    point -= static_cast<int>(lead);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return Digits{digits, point + e10};
}

template <class T>
flt2dec::Decoded decoded(T v) {
    auto [neg, full] = flt2dec::decoder::decode(v);
    (void)neg;
    return full.decoded;
}

// Shortest digits from the library's entry point (Grisu, falling back to Dragon).
template <class T>
Digits ours_shortest(T v) {
    u8 buf[flt2dec::MAX_SIG_DIGITS];
    flt2dec::DigitsExp de = grisu::format_shortest(decoded(v), buf);
    return Digits{::std::string(reinterpret_cast<const char*>(de.digits.data()), de.digits.size()), de.exp};
}

// Shortest digits from libstdc++'s std::to_chars.
template <class T>
Digits libstdcxx_shortest(T v) {
    char buf[64];
    auto r = ::std::to_chars(buf, buf + sizeof buf, v, ::std::chars_format::scientific);
    return normal_form(::std::string_view(buf, static_cast<usize>(r.ptr - buf)));
}

// The n correctly rounded significant digits of v from glibc (n <= 800).
inline ::std::string glibc_exp(f64 v, int n) {
    static char buf[2048];
    int len = ::std::snprintf(buf, sizeof buf, "%.*e", n - 1, v);
    return ::std::string(buf, static_cast<usize>(len));
}

inline f64 f64_from(u64 bits) { return ::std::bit_cast<f64>(bits); }
inline f32 f32_from(u32 bits) { return ::std::bit_cast<f32>(bits); }

}  // namespace float_test

namespace float_test {

// Collects formatted text in a fixed buffer, reused between values.
class BufSink final : public kelp::core::fmt::Write {
public:
    kelp::core::fmt::Result write_str(str s) override {
        if (len_ + s.len() > sizeof buf_) return kelp::Err(kelp::core::fmt::Error{});
        if (s.len() != 0) ::std::memcpy(buf_ + len_, s.data(), s.len());
        len_ += s.len();
        return kelp::Ok();
    }
    ::std::string_view take() {
        ::std::string_view s(buf_, len_);
        len_ = 0;
        return s;
    }

private:
    char buf_[4096];
    usize len_ = 0;
};

// Formats v through Trait<T> with the given precision (or none).
template <template <class> class Trait, class T>
::std::string_view format_with(BufSink& sink, T v, Option<usize> precision = {}) {
    kelp::core::fmt::Formatter f(sink);
    f.set_precision(precision);
    (void)Trait<T>::fmt(v, f);
    return sink.take();
}

// glibc's "%.*e" in our exponent style ("1.5e+03" becomes "1.5e3").
inline ::std::string glibc_exp_ours(f64 v, int precision) {
    char buf[2048];
    int len = ::std::snprintf(buf, sizeof buf, "%.*e", precision, v);
    ::std::string s(buf, static_cast<usize>(len));
    usize e = s.find('e');
    ::std::string exp = s.substr(e + 1);
    bool neg = exp[0] == '-';
    exp.erase(0, 1);
    exp.erase(0, ::std::min(exp.find_first_not_of('0'), exp.size() - 1));
    return s.substr(0, e + 1) + (neg ? "-" : "") + exp;
}

inline ::std::string glibc_fixed(f64 v, int precision) {
    char buf[2048];
    int len = ::std::snprintf(buf, sizeof buf, "%.*f", precision, v);
    return ::std::string(buf, static_cast<usize>(len));
}

// Whether `ours` and `ref` are the two shortest candidates around a value exactly halfway between
// them, ours the upper one: the exact expansion of v is ref's digits followed by a single 5.
inline bool upper_of_exact_tie(const Digits& ours, const Digits& ref, f64 v) {
    if (ours.digits.size() > ref.digits.size() + 1 || ref.digits.empty()) return false;
    Digits exact = normal_form(glibc_exp(v, static_cast<int>(ref.digits.size()) + 30));
    if (!(exact == Digits{ref.digits + "5", ref.exp})) return false;
    ::std::string up = ref.digits;
    Option<u8> carry = flt2dec::round_up(::std::span<u8>(reinterpret_cast<u8*>(up.data()), up.size()));
    Digits want{up, ref.exp};
    if (carry.is_some()) want = Digits{"1", ref.exp + 1};
    while (!want.digits.empty() && want.digits.back() == '0') want.digits.pop_back();
    return ours == want;
}

// Checks our shortest digits of v against libstdc++'s; ties are the one allowed difference.
template <class T>
::testing::AssertionResult shortest_matches_libstdcxx(T v) {
    Digits ours = ours_shortest(v), ref = libstdcxx_shortest(v);
    if (ours == ref || upper_of_exact_tie(ours, ref, static_cast<f64>(v))) return ::testing::AssertionSuccess();
    char bits[40];
    ::std::snprintf(bits, sizeof bits, "0x%llx", static_cast<unsigned long long>(sizeof(T) == 8 ? ::std::bit_cast<u64>(static_cast<f64>(v)) : ::std::bit_cast<u32>(static_cast<f32>(v))));
    return ::testing::AssertionFailure() << "bits " << bits << ": ours " << ours << ", std::to_chars " << ref;
}

// Our exact forms against glibc: `{:.p$e}` against "%.*e" and `{:.p$?}` against "%.*f".
inline ::testing::AssertionResult exact_matches_glibc(BufSink& sink, f64 v, int precision) {
    ::std::string want_e = glibc_exp_ours(v, precision);
    ::std::string_view got_e = format_with<kelp::core::fmt::LowerExp>(sink, v, Option<usize>(usize(precision)));
    if (got_e != want_e)
        return ::testing::AssertionFailure() << "{:." << precision << "e} of " << ::std::bit_cast<u64>(v) << ": ours " << got_e
                                             << ", glibc " << want_e;
    ::std::string want_f = glibc_fixed(v, precision);
    ::std::string_view got_f = format_with<kelp::core::fmt::Debug>(sink, v, Option<usize>(usize(precision)));
    if (got_f != want_f)
        return ::testing::AssertionFailure() << "{:." << precision << "?} of " << ::std::bit_cast<u64>(v) << ": ours " << got_f
                                             << ", glibc " << want_f;
    return ::testing::AssertionSuccess();
}

// A finite non-zero f64 from random bits; moderate magnitudes half of the time, so that digits
// and fraction places overlap.
inline f64 random_f64(Rng& rng) {
    for (;;) {
        u64 bits = rng() & 0x7FFFFFFFFFFFFFFFull;
        if (rng() & 1) bits = (bits & 0x000FFFFFFFFFFFFFull) | ((0x3FFull - 40 + rng.below(100)) << 52);
        f64 v = f64_from(bits);
        if (v != 0 && v - v == 0) return (rng() & 1) ? -v : v;
    }
}


// Powers of two of every binade, their neighbours, the extremes and the subnormal edges.
template <class T>
::std::vector<T> boundary_values() {
    ::std::vector<T> out;
    using L = ::std::numeric_limits<T>;
    for (int e = L::min_exponent - L::digits; e < L::max_exponent; ++e) {
        T p = ::std::ldexp(T(1), e);
        out.push_back(p);
        out.push_back(::std::nextafter(p, T(0)));
        out.push_back(::std::nextafter(p, L::infinity()));
    }
    for (T v : {L::max(), L::min(), L::denorm_min(), ::std::nextafter(L::min(), T(0)), T(0.1), T(1) / T(3)}) out.push_back(v);
    out.erase(::std::remove_if(out.begin(), out.end(), [](T v) { return !(v > 0) || v == L::infinity(); }), out.end());
    return out;
}

}  // namespace float_test
