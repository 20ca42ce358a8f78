// Integer parsing of every width and radix against a reference built on 128-bit arithmetic.
#include "fuzz_support.h"
#include "kelp.h"

using namespace kelp::prelude;
using kelp::core::num::IntErrorKind;

namespace {

// One expected parse outcome, built by reference() and compared in check(). kind counts only when
// ok is false; a success fills it with Empty, which check() does not read.
struct Ref {
    bool ok;
    IntErrorKind kind;
    u128 bits;  // the value as T's bit pattern, widened
};

// The last line drops digits the radix lacks: in radix 16 'f' gives 15, while 'g' gives 16 and so
// -1.
int digit(unsigned char b, unsigned radix) {
    int d;
    if (b >= '0' && b <= '9') d = b - '0';
    else if (radix > 10 && b >= 'a' && b <= 'z') d = b - 'a' + 10;
    else if (radix > 10 && b >= 'A' && b <= 'Z') d = b - 'A' + 10;
    else return -1;
    return d < static_cast<int>(radix) ? d : -1;
}

// Written out rather than taken from <type_traits>/<limits>, which leave the 128-bit types out
// in strict C++20.
template <class T>
constexpr bool is_signed = static_cast<T>(-1) < static_cast<T>(0);
// The % 128 keeps the shift count below the width of u128 for 16-byte types too, whose branch is
// not taken but still compiled. For one byte: (1 << 8) - 1 = 255.
template <class T>
constexpr u128 mask = sizeof(T) == 16 ? ~u128{0} : (u128{1} << (8 * sizeof(T) % 128)) - 1;
template <class T>
constexpr u128 max_value = is_signed<T> ? mask<T> >> 1 : mask<T>;

template <class T>
Ref reference(std::string_view s, unsigned radix) {
    if (s.empty()) return {false, IntErrorKind::Empty, 0};
    // A lone sign is a bad digit, not an empty text. For unsigned types a leading '-' stays in the
    // text, so digit() rejects it and even "-0" is InvalidDigit.
    if ((s[0] == '+' || s[0] == '-') && s.size() == 1) return {false, IntErrorKind::InvalidDigit, 0};
    bool negative = false;
    if (s[0] == '+') {
        s.remove_prefix(1);
    } else if (s[0] == '-' && is_signed<T>) {
        negative = true;
        s.remove_prefix(1);
    }
    // The magnitude must stay within max (or |min| when negative).
    u128 limit = max_value<T>;
    // For i8 this makes 128, so that "-128" fits while "128" does not.
    if (negative) limit += 1;
    u128 acc = 0;
    for (unsigned char b : s) {
        int d = digit(b, radix);
        if (d < 0) return {false, IntErrorKind::InvalidDigit, 0};
        // Tested before multiplying, so acc never passes limit, even at 128 bits. For u8 in radix
        // 10, "255" ends on 25 > (255 - 5) / 10 = 25, which is false; "256" ends on 25 > 24, an
        // overflow. The first failure in text order wins: "256x" is PosOverflow, "25x6"
        // InvalidDigit.
        if (acc > (limit - static_cast<u128>(d)) / radix)
            return {false, negative ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow, 0};
        acc = acc * radix + static_cast<u128>(d);
    }
    return {true, IntErrorKind::Empty, negative ? u128{0} - acc : acc};
}

template <class T>
u128 widen(T v) {
    // The cast sign-extends a negative value to 128 bits; the mask cuts that off again, so i8 -1
    // compares as 0xFF.
    return static_cast<u128>(v) & mask<T>;
}

template <class T>
void check(str text, unsigned radix) {
    Ref want = reference<T>(text.view(), radix);
    auto got = kelp::core::num::from_str_radix<T>(text, radix);
    // Agreement on success comes first, since the branches below take value() or error() on the
    // strength of want.ok.
    FUZZ_CHECK(got.is_ok() == want.ok, "T of %zu bytes, radix %u, text \"%.*s\": ok %d, reference %d", sizeof(T), radix,
               static_cast<int>(text.len()), text.data(), got.is_ok(), want.ok);
    if (want.ok) {
        FUZZ_CHECK(widen(got.value()) == (want.bits & mask<T>), "T of %zu bytes, radix %u, text \"%.*s\": wrong value",
                   sizeof(T), radix, static_cast<int>(text.len()), text.data());
    } else {
        FUZZ_CHECK(got.error().kind() == want.kind, "T of %zu bytes, radix %u, text \"%.*s\": kind %d, reference %d",
                   sizeof(T), radix, static_cast<int>(text.len()), text.data(), static_cast<int>(got.error().kind()),
                   static_cast<int>(want.kind));
    }
    if (radix != 10) return;
    // Parsing through FromStr is radix 10; the non-zero types reject a zero.
    auto parsed = kelp::core::str::parse<T>(text);
    FUZZ_CHECK(parsed.is_ok() == want.ok && (!want.ok || widen(parsed.value()) == widen(got.value())),
               "parse<T> differs from from_str_radix");
    auto nz = kelp::core::str::parse<kelp::core::num::NonZero<T>>(text);
    // Also true for "+0", "000" and, with signed types, "-0".
    bool zero = want.ok && want.bits == 0;
    FUZZ_CHECK(nz.is_ok() == (want.ok && !zero), "NonZero parse ok %d", nz.is_ok());
    if (zero) FUZZ_CHECK(nz.error().kind() == IntErrorKind::Zero, "NonZero of zero: kind %d",
                         static_cast<int>(nz.error().kind()));
    if (!want.ok) FUZZ_CHECK(nz.error().kind() == want.kind, "NonZero parse kind differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    unsigned type = in.take<uint8_t>() % 14;
    uint8_t r = in.take<uint8_t>();
    // The top bit picks radix 10, which the FromStr checks need; otherwise the radix is 2 (r = 0)
    // to 36 (r = 34).
    unsigned radix = r & 0x80 ? 10 : 2 + r % 35;
    std::string_view rest = in.rest();
    size_t valid = rest.size();
    int len;
    fuzz::ref_utf8(rest, valid, len);
    // Built without a check, so the length must be the one ref_utf8 leaves in valid, not
    // rest.size().
    str text = str::from_utf8_unchecked(reinterpret_cast<const u8*>(rest.data()), valid);
    switch (type) {
        case 0: check<u8>(text, radix); break;
        case 1: check<u16>(text, radix); break;
        case 2: check<u32>(text, radix); break;
        case 3: check<u64>(text, radix); break;
        case 4: check<u128>(text, radix); break;
        case 5: check<i8>(text, radix); break;
        case 6: check<i16>(text, radix); break;
        case 7: check<i32>(text, radix); break;
        case 8: check<i64>(text, radix); break;
        case 9: check<i128>(text, radix); break;
        // These can be types distinct from i64 and u64 at the same width, and then need
        // instantiations of their own.
        case 10: check<long long>(text, radix); break;
        case 11: check<unsigned long long>(text, radix); break;
        case 12: check<usize>(text, radix); break;
        default: check<isize>(text, radix); break;
    }
    return 0;
}
