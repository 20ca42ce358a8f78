// Duration construction, arithmetic (checked, saturating and the panicking operators), conversions,
// ordering and the debug form, against the same values as 128-bit nanosecond counts.
#include <string>

#include "fuzz_support.h"

using namespace kelp::prelude;
using kelp::Duration;

namespace {

// Reduces a Duration to one nanosecond count with total, repeats the operations on such counts in
// 128-bit integers, and demands the same value, the same overflow verdict or the same panic text.
// One input drives check_construction first, then supplies two durations through make and a factor
// for check_arithmetic, and last a precision and sign for the debug form, where debug renders
// through the library and ref_debug computes the expected text. The input is consumed in that
// order, so reordering the steps changes what a saved input tests.
constexpr u128 NS = 1'000'000'000;
// This is 2^64 - 1 seconds and 999,999,999 ns, just under 2^94, so the sum of two such counts fits
// a u128 easily.
constexpr u128 MAX_TOTAL = static_cast<u128>(~u64{0}) * NS + (NS - 1);

u128 total(Duration d) { return static_cast<u128>(d.as_secs()) * NS + d.subsec_nanos(); }
// The second test is needed because 0 s with 1,000,000,000 ns would have the same total as 1 s.
bool same(Duration d, u128 t) { return total(d) == t && d.subsec_nanos() < NS; }

std::string u128_text(u128 v) {
    std::string s;
    // The body runs before the test, so 0 yields one digit, not an empty string.
    do {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v);
    return s;
}

// The debug form from the nanosecond count: the largest unit that is at least 1, the fraction
// rounded half up to `precision` digits (all its digits, without trailing zeros, when none is
// given), a carry reaching the integer part.
std::string ref_debug(u128 t, std::optional<size_t> precision, bool plus) {
    u128 secs = t / NS, nanos = t % NS;
    u128 integer, fraction, unit;
    size_t digits;  // of the unit's fraction
    const char* name;
    if (secs > 0) integer = secs, fraction = nanos, unit = NS, digits = 9, name = "s";
    else if (nanos >= 1'000'000) integer = nanos / 1'000'000, fraction = nanos % 1'000'000, unit = 1'000'000, digits = 6, name = "ms";
    else if (nanos >= 1'000) integer = nanos / 1'000, fraction = nanos % 1'000, unit = 1'000, digits = 3, name = "\xC2\xB5s";
    else integer = nanos, fraction = 0, unit = 1, digits = 0, name = "ns";

    std::string frac;  // exactly `digits` digits
    // Leading zeros are kept: for 1,050 ns the fraction 50 of unit 1,000 becomes 050 and the
    // result 1.05µs. With unit 1 the loop doesn't run.
    for (u128 place = unit / 10; place > 0; place /= 10) frac += static_cast<char>('0' + static_cast<int>(fraction / place % 10));
    std::string shown;
    if (!precision) {
        shown = frac;
        while (!shown.empty() && shown.back() == '0') shown.pop_back();
    } else if (*precision >= digits) {
        shown = frac + std::string(*precision - digits, '0');
    } else {
        u128 drop = 1;
        for (size_t i = *precision; i < digits; ++i) drop *= 10;
        u128 kept = fraction / drop, rest = fraction % drop;
        // For 1,999 ms at precision 2, drop is 10^7, kept is 99 and rest 9,000,000, so kept rises
        // to 100, meets the limit and becomes 0 with integer 2, giving 2.00s. The unit isn't
        // chosen again after a carry: 999,999,999 ns at precision 0 reads 1000ms.
        if (rest * 2 >= drop) ++kept;
        u128 limit = unit / drop;  // 10^precision
        if (kept == limit) {
            kept = 0;
            ++integer;
        }
        std::string k = u128_text(kept);
        // Zeros lost from the front of the fraction are put back, 5 at precision 2 becoming 05.
        // Precision 0 is taken apart because kept is then the single digit 0 and the subtraction
        // would wrap.
        shown = *precision == 0 ? "" : std::string(*precision - k.size(), '0') + k;
    }
    std::string out = plus ? "+" : "";
    out += u128_text(integer);
    if (!shown.empty()) out += "." + shown;
    return out + name;
}

std::string debug(Duration d, std::optional<size_t> precision, bool plus) {
    String s;
    kelp::alloc::fmt::StringWriter w(s);
    kelp::core::fmt::Formatter f(w);
    if (precision) f.set_precision(Option<usize>(*precision));
    if (plus) f.set_flags(kelp::core::fmt::FLAG_SIGN_PLUS);
    FUZZ_CHECK(kelp::core::fmt::Debug<Duration>::fmt(d, f).is_ok(), "Debug failed");
    return std::string(s.as_str().view());
}

Duration make(fuzz::Input& in) {
    u64 secs = in.take<u64>();
    u32 nanos = in.take<u32>();
    switch (in.take<uint8_t>() % 6) {
        // Shifting by the low six bits of secs spreads the values over many magnitudes, and nanos
        // below one second leaves no carry, so the total stays within MAX_TOTAL.
        case 0: return Duration::new_(secs >> (secs & 63), nanos % static_cast<u32>(NS));
        case 1: return Duration::from_millis(secs);
        case 2: return Duration::from_micros(secs);
        case 3: return Duration::from_nanos(secs);
        case 4: return Duration::from_secs(secs);
        default: return Duration::MAX;
    }
}

void check_construction(fuzz::Input& in) {
    u64 secs = in.take<u64>();
    u32 nanos = in.take<u32>();
    u128 t = static_cast<u128>(secs) * NS + nanos;
    auto msg = fuzz::panic_message([&] {
        Duration d = Duration::new_(secs, nanos);
        FUZZ_CHECK(same(d, t), "new_(%llu, %u) wrong", static_cast<unsigned long long>(secs), nanos);
    });
    // nanos can reach 4,294,967,295, so up to 4 seconds carry into secs; the panic is due when
    // secs is too close to its maximum to take them.
    if (t > MAX_TOTAL) FUZZ_CHECK(msg == "overflow in Duration::new", "new_ past MAX: %s", msg ? msg->c_str() : "no panic");
    else FUZZ_CHECK(!msg, "new_ panicked: %s", msg->c_str());
    FUZZ_CHECK(same(Duration::from_millis(secs), static_cast<u128>(secs) * 1'000'000), "from_millis");
    FUZZ_CHECK(same(Duration::from_micros(secs), static_cast<u128>(secs) * 1'000), "from_micros");
    FUZZ_CHECK(same(Duration::from_nanos(secs), secs), "from_nanos");
}

void check_arithmetic(Duration a, Duration b, u32 n) {
    u128 ta = total(a), tb = total(b);
    FUZZ_CHECK(a.as_nanos() == ta && a.as_micros() == ta / 1'000 && a.as_millis() == ta / 1'000'000, "as_* conversions");
    FUZZ_CHECK(((a < b) == (ta < tb)) && ((a == b) == (ta == tb)), "ordering differs from the counts");

    auto sum = a.checked_add(b);
    // is_none() comes first, so an empty result is not dereferenced.
    FUZZ_CHECK(sum.is_some() == (ta + tb <= MAX_TOTAL) && (sum.is_none() || same(*sum, ta + tb)), "checked_add");
    FUZZ_CHECK(same(a.saturating_add(b), ta + tb <= MAX_TOTAL ? ta + tb : MAX_TOTAL), "saturating_add");
    auto diff = a.checked_sub(b);
    FUZZ_CHECK(diff.is_some() == (ta >= tb) && (diff.is_none() || same(*diff, ta - tb)), "checked_sub");
    FUZZ_CHECK(same(a.saturating_sub(b), ta >= tb ? ta - tb : 0), "saturating_sub");
    u128 product = ta * n;  // below 2^126
    auto prod = a.checked_mul(n);
    FUZZ_CHECK(prod.is_some() == (product <= MAX_TOTAL) && (prod.is_none() || same(*prod, product)), "checked_mul");
    FUZZ_CHECK(same(a.saturating_mul(n), product <= MAX_TOTAL ? product : MAX_TOTAL), "saturating_mul");
    auto quot = a.checked_div(n);
    FUZZ_CHECK(quot.is_some() == (n != 0), "checked_div by %u", n);
    if (n != 0)
        FUZZ_CHECK(same(*quot, ta / n), "checked_div: %s / %u gives %s, want %s", u128_text(ta).c_str(), n,
                   u128_text(total(*quot)).c_str(), u128_text(ta / n).c_str());

    // The operators panic exactly where the checked forms give nothing.
    auto add = fuzz::panic_message([&] { (void)(a + b); });
    FUZZ_CHECK(sum.is_some() ? !add : add == "overflow when adding durations", "operator+");
    auto sub = fuzz::panic_message([&] { (void)(a - b); });
    FUZZ_CHECK(diff.is_some() ? !sub : sub == "overflow when subtracting durations", "operator-");
    // When the product is too large, a * n panics before n * a is evaluated.
    auto mul = fuzz::panic_message([&] { FUZZ_CHECK(same(a * n, product) && same(n * a, product), "operator*"); });
    FUZZ_CHECK(prod.is_some() ? !mul : mul == "overflow when multiplying duration by scalar", "operator*");
    auto div = fuzz::panic_message([&] { FUZZ_CHECK(same(a / n, ta / n), "operator/"); });
    FUZZ_CHECK(n != 0 ? !div : div == "divide by zero error when dividing duration by scalar", "operator/");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    check_construction(in);
    Duration a = make(in), b = make(in);
    u32 n = in.take<u32>();
    // With bit 31 set, n ends up between 0 and 255, so a zero divisor turns up too.
    if (n & 0x80000000u) n &= 0xFF;  // small divisors and factors are the interesting ones
    check_arithmetic(a, b, n);

    uint8_t p = in.take<uint8_t>();
    std::optional<size_t> precision;
    // Values 0 to 15 go past the nine digits of a second, which reaches the zero padding in
    // ref_debug. For p = 0xC2 the precision is 2 and the plus sign is on.
    if (p & 0x80) precision = p & 0x0F;
    bool plus = p & 0x40;
    std::string got = debug(a, precision, plus), want = ref_debug(total(a), precision, plus);
    FUZZ_CHECK(got == want, "debug form \"%s\", want \"%s\"", got.c_str(), want.c_str());
    return 0;
}
