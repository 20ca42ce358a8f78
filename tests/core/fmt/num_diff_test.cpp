// Every integer form of every width against an independent reference: snprintf / std::to_chars
// digits (plain 128-bit division for the 128-bit types), a plain padding routine, and digit-string
// rounding for the exponential forms. The same values round-trip through the parser.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/support.h"

using namespace kelp::prelude;
namespace kfmt = kelp::core::fmt;
namespace knum = kelp::core::num;

namespace {

// splitmix64: cheap enough that the generator does not dominate the run time.
struct Rng {
    u64 state;
    u64 operator()() {
        u64 z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

// Collects text in a fixed buffer (the widest case here is well below its size).
class BufSink final : public kfmt::Write {
public:
    kfmt::Result write_str(str s) override {
        ::std::memcpy(buf_ + len_, s.data(), s.len());
        len_ += s.len();
        return kelp::Ok();
    }
    ::std::string_view take() {
        ::std::string_view s(buf_, len_);
        len_ = 0;
        return s;
    }

private:
    char buf_[1024];
    usize len_ = 0;
};

struct Options {
    Option<usize> width;
    Option<usize> precision;
    char32_t fill = U' ';
    Option<kfmt::Alignment> align;
    bool plus = false, alt = false, zero = false;

    u32 flags() const {
        return (plus ? kfmt::FLAG_SIGN_PLUS : 0) | (alt ? kfmt::FLAG_ALTERNATE : 0) |
               (zero ? kfmt::FLAG_SIGN_AWARE_ZERO_PAD : 0);
    }
    void apply(kfmt::Formatter& f) const {
        f.set_flags(flags());
        f.set_width(width);
        f.set_precision(precision);
        f.set_fill(fill);
        f.set_align(align);
    }
};

// One random word decides all options. Widths stay near the text's length `len` (the number of
// digits), so that both sides of "wide enough" come up without long runs of fill.
Options random_options(Rng& rng, usize len) {
    Options o;
    u64 r = rng();
    if (r % 4 == 0) return o;  // plain
    r >>= 2;
    static constexpr char32_t fills[] = {U' ', U'*', U'\u00E9', U'\U0001F600'};
    if (r % 3 != 0) o.width = Some(usize(len + (r >> 2) % 10 > 4 ? len + (r >> 2) % 10 - 4 : 0));
    r >>= 8;
    o.fill = fills[r % 4];
    u64 a = (r >> 2) % 4;
    if (a < 3) o.align = Some(static_cast<kfmt::Alignment>(a));
    r >>= 4;
    o.plus = r % 3 == 0;
    o.alt = (r >> 2) % 2 == 0;
    o.zero = (r >> 3) % 4 == 0;
    return o;
}

// The plain padding routine: sign, prefix (with `#`), digits; zero fill after sign and prefix, or
// the fill on the side(s) the alignment says, right by default. All number text is ASCII, so
// bytes count as characters.
const ::std::string& pad_reference(bool negative, ::std::string_view prefix, ::std::string_view body,
                                   const Options& o) {
    static ::std::string out;  // reused, so that the reference does not allocate per value
    out.clear();
    ::std::string_view sign = negative ? "-" : o.plus ? "+" : "";
    if (!o.alt) prefix = "";
    usize len = sign.size() + prefix.size() + body.size();
    usize pad = o.width && *o.width > len ? *o.width - len : 0;
    if (o.zero) {
        out.append(sign).append(prefix).append(pad, '0').append(body);
        return out;
    }
    ::std::string_view fill = o.fill == U' ' ? " " : o.fill == U'*' ? "*" : o.fill == U'\u00E9' ? "\u00E9" : "\U0001F600";
    kfmt::Alignment a = o.align ? *o.align : kfmt::Alignment::Right;
    usize before = a == kfmt::Alignment::Left ? 0 : a == kfmt::Alignment::Right ? pad : pad / 2;
    for (usize i = 0; i < before; ++i) out += fill;
    out.append(sign).append(prefix).append(body);
    for (usize i = before; i < pad; ++i) out += fill;
    return out;
}

// Digits of an unsigned 128-bit value: std::to_chars on 64-bit pieces where the base splits the
// value evenly (2 and 16 by halves, 10 by 10^19 chunks), plain 128-bit division otherwise.
::std::string digits128(u128 v, u32 base) {
    char b[160];
    auto piece = [&](char* at, u64 x, usize width) {
        auto r = ::std::to_chars(at, b + sizeof b, static_cast<unsigned long long>(x), int(base));
        usize n = static_cast<usize>(r.ptr - at);
        if (width != 0 && n < width) {
            ::std::memmove(at + (width - n), at, n);
            ::std::memset(at, '0', width - n);
            n = width;
        }
        return at + n;
    };
    if (base == 2 || base == 16) {
        u64 hi = static_cast<u64>(v >> 64), lo = static_cast<u64>(v);
        if (hi == 0) return ::std::string(b, piece(b, lo, 0));
        char* end = piece(b, hi, 0);
        return ::std::string(b, piece(end, lo, base == 2 ? 64 : 16));
    }
    if (base == 10) {
        constexpr u64 TEN_19 = 10000000000000000000ull;
        u64 lo = static_cast<u64>(v % TEN_19);
        u128 rest = v / TEN_19;
        if (rest == 0) return ::std::string(b, piece(b, lo, 0));
        u64 mid = static_cast<u64>(rest % TEN_19), top = static_cast<u64>(rest / TEN_19);
        char* end = top != 0 ? piece(piece(b, top, 0), mid, 19) : piece(b, mid, 0);
        return ::std::string(b, piece(end, lo, 19));
    }
    const char* d = "0123456789abcdefghijklmnopqrstuvwxyz";
    usize i = sizeof b;
    do {
        b[--i] = d[v % base];
        v /= base;
    } while (v != 0);
    return ::std::string(b + i, sizeof b - i);
}

template <class T>
struct Reference {
    using Tr = knum::detail::IntTraits<T>;
    using U = knum::detail::unsigned_t<T>;

    static bool negative(T v) { return Tr::is_signed && v < T(0); }
    // Decimal digits of |v| (no sign).
    static ::std::string decimal(T v) {
        if constexpr (sizeof(T) > 8) {
            u128 m = negative(v) ? u128(0) - u128(v) : u128(v);
            return digits128(m, 10);
        } else {
            char b[32];
            int n;
            if constexpr (Tr::is_signed) n = snprintf(b, sizeof b, "%lld", (long long)v);
            else n = snprintf(b, sizeof b, "%llu", (unsigned long long)v);
            return b[0] == '-' ? ::std::string(b + 1, n - 1) : ::std::string(b, n);
        }
    }
    // The unsigned bit pattern in `base`, lower-case.
    static ::std::string radix(T v, u32 base) {
        U pattern = static_cast<U>(v);
        if constexpr (sizeof(T) > 8) {
            return digits128(pattern, base);
        } else {
            char b[80];
            auto r = ::std::to_chars(b, b + sizeof b, static_cast<unsigned long long>(pattern), int(base));
            return ::std::string(b, r.ptr);
        }
    }
    // The signed value in radix 36 ("-" and digits for negative values).
    static ::std::string base36(T v) {
        if constexpr (sizeof(T) > 8) {
            u128 m = negative(v) ? u128(0) - u128(v) : u128(v);
            return (negative(v) ? "-" : "") + digits128(m, 36);
        } else {
            char b[80];
            ::std::to_chars_result r;
            if constexpr (Tr::is_signed) r = ::std::to_chars(b, b + sizeof b, (long long)v, 36);
            else r = ::std::to_chars(b, b + sizeof b, (unsigned long long)v, 36);
            return ::std::string(b, r.ptr);
        }
    }
    // Mantissa and exponent from the decimal digits: trailing zeros dropped, then the precision
    // applied by rounding the digit string half up (or by appending zeros).
    static ::std::string exp(T v, Option<usize> precision, bool upper) {
        ::std::string s = decimal(v);
        usize exponent = s.size() - 1;
        while (s.size() > 1 && s.back() == '0') s.pop_back();
        usize zeros = 0;
        if (precision) {
            usize p = *precision;
            if (s.size() - 1 > p) {
                bool up = s[p + 1] >= '5';
                s.resize(p + 1);
                if (up) {
                    usize i = s.size();
                    while (i > 0 && s[i - 1] == '9') s[--i] = '0';
                    if (i == 0) {
                        s.insert(s.begin(), '1');
                        s.pop_back();
                        ++exponent;
                    } else {
                        ++s[i - 1];
                    }
                }
            } else {
                zeros = p - (s.size() - 1);
            }
        }
        ::std::string out(1, s[0]);
        if (s.size() > 1 || zeros > 0) out += "." + s.substr(1) + ::std::string(zeros, '0');
        return out + (upper ? "E" : "e") + ::std::to_string(exponent);
    }
};

template <class T>
::std::vector<T> test_values(Rng& rng, usize count) {
    using Tr = knum::detail::IntTraits<T>;
    ::std::vector<T> values = {T(0), T(1), Tr::MAX, Tr::MIN, T(Tr::MAX - 1), T(Tr::MIN + 1)};
    if constexpr (Tr::is_signed) values.push_back(T(-1));
    u128 p = 1;
    for (u32 k = 0; k < 39; ++k, p *= 10) {
        for (u128 q : {p - 1, p, p + 1}) {
            if (q <= static_cast<u128>(Tr::MAX)) {
                values.push_back(static_cast<T>(q));
                if constexpr (Tr::is_signed) values.push_back(static_cast<T>(-static_cast<T>(q)));
            }
        }
        if (p > u128(~u128(0)) / 10) break;
    }
    for (u32 k = 0; k < Tr::bits; ++k) {
        u128 b = u128(1) << k;
        values.push_back(static_cast<T>(b));
        values.push_back(static_cast<T>(b - 1));
    }
    while (values.size() < count) {
        u128 r = (u128(rng()) << 64) | rng();
        // Every length is equally likely, not only the longest.
        r >>= rng() % 128;
        values.push_back(static_cast<T>(r));
    }
    return values;
}

// Unpadded `{}` renders inline, four digits per store and the last one to four apart: every value
// of magnitude below a million (both signs) and the top of the u64 range against std::to_chars,
// so that each group and each length of the last one meets every digit in every place.
TEST(IntegerDisplay, EverySmallValueMatchesToChars) {
    BufSink sink;
    usize failures = 0;
    auto check = [&](auto v) {
        kfmt::Formatter f(sink);
        EXPECT_TRUE(kfmt::Display<decltype(v)>::fmt(v, f).is_ok());
        ::std::string_view got = sink.take();
        char want[24];
        auto end = ::std::to_chars(want, want + sizeof want, v).ptr;
        if (got != ::std::string_view(want, static_cast<usize>(end - want)) && ++failures <= 10)
            ADD_FAILURE() << "got \"" << got << "\" for " << ::std::string_view(want, static_cast<usize>(end - want));
    };
    for (i32 v = -1'000'000; v < 1'000'000; ++v) {
        check(v);
        if (v >= 0) check(static_cast<u64>(v));
    }
    for (u64 v = ~u64(0) - 100'000; v != 0; ++v) check(v);
    EXPECT_EQ(failures, 0u);
}

template <class T>
class IntegerFormsDifferential : public ::testing::Test {};

using Widths = ::testing::Types<u8, u16, u32, u64, u128, i8, i16, i32, i64, i128>;
TYPED_TEST_SUITE(IntegerFormsDifferential, Widths);

TYPED_TEST(IntegerFormsDifferential, MatchesTheReferenceAndRoundTrips) {
    using T = TypeParam;
    using Ref = Reference<T>;
    using U = knum::detail::unsigned_t<T>;
    Rng rng{0x5eed + sizeof(T) * 2 + knum::detail::IntTraits<T>::is_signed};
    BufSink sink;
    auto run = [&](auto form, T v, const Options& o) {
        kfmt::Formatter f(sink);
        o.apply(f);
        EXPECT_TRUE(form(v, f).is_ok());
        return sink.take();
    };
    const Options plain;
    usize failures = 0;
    auto expect_same = [&](::std::string_view got, ::std::string_view want, const char* form, T v) {
        if (got == want) return;
        if (++failures <= 10)
            ADD_FAILURE() << form << " of " << Ref::decimal(v) << (Ref::negative(v) ? " (negative)" : "")
                          << ": got \"" << got << "\", want \"" << want << "\"";
    };

    for (T v : test_values<T>(rng, 1'000'000)) {
        bool neg = Ref::negative(v);
        ::std::string dec = Ref::decimal(v);
        Options o = random_options(rng, dec.size());
        expect_same(run(kfmt::Display<T>::fmt, v, o), pad_reference(neg, "", dec, o), "{}", v);

        ::std::string bin = Ref::radix(v, 2), oct = Ref::radix(v, 8), hex = Ref::radix(v, 16);
        ::std::string upper = hex;
        for (char& c : upper) c = char(::toupper(c));
        o = random_options(rng, bin.size());
        expect_same(run(kfmt::Binary<T>::fmt, v, o), pad_reference(false, "0b", bin, o), "{:b}", v);
        o = random_options(rng, oct.size());
        expect_same(run(kfmt::Octal<T>::fmt, v, o), pad_reference(false, "0o", oct, o), "{:o}", v);
        o = random_options(rng, hex.size());
        expect_same(run(kfmt::LowerHex<T>::fmt, v, o), pad_reference(false, "0x", hex, o), "{:x}", v);
        o = random_options(rng, hex.size());
        expect_same(run(kfmt::UpperHex<T>::fmt, v, o), pad_reference(false, "0x", upper, o), "{:X}", v);

        o = random_options(rng, dec.size() + 3);
        if (rng() % 2) o.precision = Some(usize(rng() % 42));
        bool up = rng() % 2;
        ::std::string exp = Ref::exp(v, o.precision, up);
        Options exp_opts = o;
        exp_opts.alt = false;  // no prefix in the exponential forms; `#` changes nothing there
        expect_same(up ? run(kfmt::UpperExp<T>::fmt, v, o) : run(kfmt::LowerExp<T>::fmt, v, o),
                    pad_reference(neg, "", exp, exp_opts), up ? "{:E}" : "{:e}", v);

        // Plain forms parse back to the value (the radix forms to its bit pattern).
        ::std::string_view signed_dec = run(kfmt::Display<T>::fmt, v, plain);
        auto back = knum::from_str_radix<T>(str::from_utf8_unchecked(signed_dec.data(), signed_dec.size()), 10);
        if (!(back.is_ok() && back.value() == v)) expect_same(signed_dec, "(does not parse back)", "parse {}", v);
        struct RadixForm {
            u32 radix;
            kfmt::Result (*form)(const T&, kfmt::Formatter&);
        };
        const RadixForm radix_forms[] = {{2, kfmt::Binary<T>::fmt}, {8, kfmt::Octal<T>::fmt},
                                         {16, kfmt::LowerHex<T>::fmt}, {16, kfmt::UpperHex<T>::fmt}};
        for (const RadixForm& rf : radix_forms) {
            ::std::string_view t = run(rf.form, v, plain);
            auto r = knum::from_str_radix<U>(str::from_utf8_unchecked(t.data(), t.size()), rf.radix);
            if (!(r.is_ok() && r.value() == static_cast<U>(v))) expect_same(t, "(does not parse back)", "parse radix", v);
        }
        ::std::string b36 = Ref::base36(v);
        if (rng() % 2)
            for (char& c : b36) c = char(::toupper(c));
        auto r36 = knum::from_str_radix<T>(str::from_utf8_unchecked(b36.data(), b36.size()), 36);
        if (!(r36.is_ok() && r36.value() == v)) expect_same(b36, "(does not parse back)", "parse radix 36", v);
    }
    EXPECT_EQ(failures, 0u);
}

}  // namespace
