// Decimal text to f64 and f32 against glibc's strtod and strtof (correctly rounded, ties to even)
// on the decimal grammar, including texts built to sit at, just below and just above the halfway
// point between two neighbouring floats; the infinity and NaN spellings; every other text (any
// bytes) is rejected with the right error kind.
#include <cmath>
#include <string>

#include "fuzz_support.h"

using namespace kelp::prelude;
namespace d2f = kelp::core::num::dec2flt;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [+-]? (digits [. digits*] | . digits) [(e|E) [+-]? digits], nothing else.
bool decimal_grammar(std::string_view s) {
    size_t i = 0, digits = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    for (; i < s.size() && is_digit(s[i]); ++i) ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && is_digit(s[i]); ++i) ++digits;
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t start = i;
        while (i < s.size() && is_digit(s[i])) ++i;
        if (i == start) return false;
    }
    return i == s.size();
}

// "inf", "infinity" or "nan" in any case after an optional sign: 1 infinity, 2 NaN, 0 neither.
int special(std::string_view s) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    std::string low(s);
    for (char& c : low) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (low == "inf" || low == "infinity") return 1;
    return low == "nan" ? 2 : 0;
}

template <class F>
void check(std::string_view text) {
    std::span<const u8> bytes(reinterpret_cast<const u8*>(text.data()), text.size());
    auto got = [&] {
        if constexpr (sizeof(F) == 8) return d2f::parse_f64(bytes);
        else return d2f::parse_f32(bytes);
    }();
    const char* kind = sizeof(F) == 8 ? "f64" : "f32";
    if (text.empty()) {
        FUZZ_CHECK(!got.is_ok() && got.error().kind() == d2f::FloatErrorKind::Empty, "%s of \"\": not the Empty error", kind);
        return;
    }
    bool negative = text[0] == '-';
    if (int sp = special(text)) {
        FUZZ_CHECK(got.is_ok(), "%s refused \"%.*s\"", kind, static_cast<int>(text.size()), text.data());
        F v = got.value();
        FUZZ_CHECK(sp == 1 ? std::isinf(v) && std::signbit(v) == negative : std::isnan(v), "%s of \"%.*s\" is %a", kind,
                   static_cast<int>(text.size()), text.data(), static_cast<double>(v));
        return;
    }
    if (!decimal_grammar(text)) {
        FUZZ_CHECK(!got.is_ok() && got.error().kind() == d2f::FloatErrorKind::Invalid, "%s accepted \"%.*s\"", kind,
                   static_cast<int>(text.size() > 80 ? 80 : text.size()), text.data());
        return;
    }
    FUZZ_CHECK(got.is_ok(), "%s refused \"%.*s\"", kind, static_cast<int>(text.size() > 80 ? 80 : text.size()), text.data());
    std::string z(text);
    F want;
    if constexpr (sizeof(F) == 8) want = std::strtod(z.c_str(), nullptr);
    else want = std::strtof(z.c_str(), nullptr);
    F v = got.value();
    FUZZ_CHECK(std::memcmp(&v, &want, sizeof v) == 0, "%s of \"%.*s\" is %a, strtod says %a", kind,
               static_cast<int>(text.size() > 120 ? 120 : text.size()), text.data(), static_cast<double>(v),
               static_cast<double>(want));
    // The same through FromStr.
    auto again = kelp::core::str::parse<F>(str::from_utf8_unchecked(bytes.data(), bytes.size()));
    FUZZ_CHECK(again.is_ok() && std::memcmp(&again.value(), &v, sizeof v) == 0, "parse<%s> differs from parse_%s", kind, kind);
}

// The exact decimal of the point halfway between x and the next float up, then a variant: as
// is, cut short, or nudged up in its last digit; in plain or exponent form.
template <class F>
std::string halfway_text(u64 bits, uint8_t how) {
    F x;
    if constexpr (sizeof(F) == 8) std::memcpy(&x, &bits, 8);
    else {
        u32 b = static_cast<u32>(bits);
        std::memcpy(&x, &b, 4);
    }
    if (!std::isfinite(x)) return "1";
    x = std::fabs(x);
    F next = std::nextafter(x, static_cast<F>(INFINITY));
    if (!std::isfinite(next)) return "1";
    long double mid = (static_cast<long double>(x) + static_cast<long double>(next)) / 2;  // exact
    char buf[1200];
    std::snprintf(buf, sizeof buf, "%.800Le", mid);
    std::string s(buf);
    size_t e = s.find('e');
    std::string mant = s.substr(0, e), ex = s.substr(e);
    while (mant.back() == '0') mant.pop_back();
    if (mant.back() == '.') mant.pop_back();
    switch (how % 4) {
        case 1: if (mant.size() > 3) mant.pop_back(); break;  // just below halfway
        case 2: mant += "0000001"; break;                    // just above
        case 3: mant += "000"; break;                        // halfway, with zeros after
        default: break;
    }
    if (how & 4) ex[0] = 'E';
    return (how & 8 ? "-" : "") + mant + ex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    uint8_t mode = in.take<uint8_t>();
    if (mode & 2) {
        u64 bits = in.take<u64>();
        uint8_t how = in.take<uint8_t>();
        if (mode & 1) check<f32>(halfway_text<f32>(bits, how));
        else check<f64>(halfway_text<f64>(bits, how));
        return 0;
    }
    std::string_view text = in.rest();  // any bytes; the parser takes bytes
    if (mode & 1) check<f32>(text);
    else check<f64>(text);
    return 0;
}
