#!/usr/bin/env python3
"""Writes the static tables of float formatting and parsing, computed with exact integer arithmetic.

Every table is checked against its definition (and against the anchor rows the library's code
relies on) before any file is written; a failed check writes nothing and exits non-zero.

    python3 tools/float_tables/generate.py      # from the repository root
"""

import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
U64 = 1 << 64


def floor_log2_pow10(k):
    """floor(log2(10^k)) for any integer k, exactly."""
    if k >= 0:
        return (10 ** k).bit_length() - 1
    # With n = 10^-k and 2^(L-1) <= n < 2^L: 2^-L < 10^k <= 2^-(L-1), the upper end only for a
    # power of two, which 10^-k is not.
    return -(10 ** (-k)).bit_length()


def round_div(num, den):
    """num / den rounded to nearest, ties to even (num, den > 0)."""
    q, r = divmod(num, den)
    if 2 * r > den or (2 * r == den and q & 1):
        q += 1
    return q


def normalized_pow10(k):
    """(f, e): f * 2^e is 10^k rounded to nearest with 2^63 <= f < 2^64."""
    e = floor_log2_pow10(k) - 63
    if k >= 0:
        num, den = 10 ** k, 1
    else:
        num, den = 1, 10 ** (-k)
    if e >= 0:
        den <<= e
    else:
        num <<= -e
    f = round_div(num, den)
    if f == U64:  # rounding carried into a new bit
        f, e = f >> 1, e + 1
    return f, e


def check_pow10_row(k, f, e):
    assert (1 << 63) <= f < U64, (k, f, e)
    # |f * 2^e - 10^k| <= 2^e / 2, as integers scaled by 2^max(0,-e) * 10^max(0,-k).
    lhs_num = f * (1 << e if e >= 0 else 1) * (10 ** (-k) if k < 0 else 1)
    rhs_num = (10 ** k if k >= 0 else 1) * (1 << -e if e < 0 else 1)
    err = abs(lhs_num - rhs_num)
    ulp_scaled = (1 << e if e >= 0 else 1) * (10 ** (-k) if k < 0 else 1)
    assert 2 * err <= ulp_scaled, (k, hex(f), e)


def cached_pow10():
    rows = []
    for k in range(-308, 333, 8):
        f, e = normalized_pow10(k)
        check_pow10_row(k, f, e)
        rows.append((f, e, k))
    assert len(rows) == 81
    assert rows[0] == (0xE61ACF033D1A45DF, -1087, -308), rows[0]
    assert rows[-1] == (0xEB96BF6EBADF77D9, 1039, 332), rows[-1]
    assert (0xE8D4A51000000000, -24, 12) in rows
    for a, b in zip(rows, rows[1:]):
        assert b[1] - a[1] in (26, 27), (a, b)
    return rows


def digits32(n):
    out = []
    while n:
        out.append(n & 0xFFFFFFFF)
        n >>= 32
    return out


def dragon_tables():
    pow10 = [10 ** i for i in range(10)]
    twopow10 = [2 * 10 ** i for i in range(10)]
    assert all(x < 1 << 32 for x in pow10 + twopow10)
    big = {}
    for n, ndigits in ((16, 2), (32, 4), (64, 7), (128, 14), (256, 27)):
        d = digits32(10 ** n)
        assert len(d) == ndigits, (n, len(d))
        assert sum(x << (32 * i) for i, x in enumerate(d)) == 10 ** n
        big[n] = d
    return pow10, twopow10, big


def dec2flt_powers():
    """The 611 rows of 10^k, k = -305..305, for the parser's power_of_ten."""
    rows = []
    for k in range(-305, 306):
        f, e = normalized_pow10(k)
        check_pow10_row(k, f, e)
        rows.append((f, e))
    assert rows[0] == (0xE0B62E2929ABA83C, -1077), rows[0]
    assert rows[305] == (0x8000000000000000, -63)
    assert rows[-1] == (0x91D28B7416CDD27E, 950), rows[-1]
    return rows


POW5_MIN_Q, POW5_MAX_Q = -342, 308


def pow5_128():
    """5^q as 128 bits with the top bit set: exact or rounded down for q >= 0, rounded up for q < 0
    (so that a product with it is an upper bound). Also checks the exponent formula the parser uses:
    floor(log2(5^q)) + q == (q * 217706) >> 16."""
    rows = []
    for q in range(POW5_MIN_Q, POW5_MAX_Q + 1):
        if q >= 0:
            p = 5 ** q
            b = p.bit_length() - 1
            t = p << (127 - b) if b <= 127 else p >> (b - 127)
            exact = b <= 127
            assert exact == (q <= 55)
            # floor: t <= 5^q * 2^(127-b) < t + 1
            if not exact:
                assert t << (b - 127) <= p < (t + 1) << (b - 127)
        else:
            p = 5 ** (-q)
            b = -p.bit_length()              # 2^b < 5^q < 2^(b+1)
            num = 1 << (127 - b)
            t = -(-num // p)                 # ceil
            assert (t - 1) * p < num <= t * p and num != t * p
        assert 1 << 127 <= t < 1 << 128, q
        assert b + q == (q * 217706) >> 16, q
        rows.append((t >> 64, t & (U64 - 1)))
    return rows


def left_shift_table():
    """For each shift s in 1..60 of the decimal digit buffer: k = floor(s * log10(2)) and the
    digits of 5^s; multiplying by 2^s adds k + 1 digits when the leading digits are at least 5^s's
    digits, else k."""
    digits = []
    entries = [0]  # s = 0 adds no digit and is never used
    for sh in range(1, 61):
        d = str(5 ** sh)
        k = sh - len(d)
        # k really is floor(s * log10(2)): 10^k <= 2^s < 10^(k+1)
        assert 10 ** k <= 2 ** sh < 10 ** (k + 1)
        assert len(digits) < 2048 and k < 32
        entries.append((k << 11) | len(digits))
        digits.extend(int(c) for c in d)
    entries.append(len(digits))  # end of the last entry's digits
    return entries, digits


def emit_dec2flt_tables(powers, pow5, shifts, shift_digits):
    lines = [
        "// Generated by tools/float_tables/generate.py; do not edit.",
        "#include \"core/src/num/dec2flt/table.h\"",
        "",
        "namespace kelp::core::num::dec2flt::table {",
        "",
        "const u64 POWERS_F[LEN] = {",
    ]
    for i in range(0, len(powers), 3):
        lines.append("    " + ", ".join(hex64(f) for f, _ in powers[i:i + 3]) + ",")
    lines += ["};", "", "const i16 POWERS_E[LEN] = {"]
    for i in range(0, len(powers), 12):
        lines.append("    " + ", ".join(str(e) for _, e in powers[i:i + 12]) + ",")
    lines += ["};", "", "}  // namespace kelp::core::num::dec2flt::table", "",
              "namespace kelp::core::num::dec2flt::detail {", "",
              "const u64 POW5_128[POW5_LEN][2] = {"]
    for hi, lo in pow5:
        lines.append("    {%s, %s}," % (hex64(hi), hex64(lo)))
    lines += ["};", "", "const u16 LEFT_SHIFT[62] = {"]
    for i in range(0, len(shifts), 10):
        lines.append("    " + ", ".join("0x%04x" % v for v in shifts[i:i + 10]) + ",")
    lines += ["};", "", "const u8 LEFT_SHIFT_POW5_DIGITS[%d] = {" % len(shift_digits)]
    for i in range(0, len(shift_digits), 40):
        lines.append("    " + ", ".join(str(v) for v in shift_digits[i:i + 40]) + ",")
    lines += ["};", "", "}  // namespace kelp::core::num::dec2flt::detail", ""]
    return "\n".join(lines)


def write(path, text):
    full = os.path.join(ROOT, path)
    with open(full, "w") as f:
        f.write(text)
    print("wrote", path)


def hex64(x):
    return "0x%016x" % x


def hex32(x):
    return "0x%08x" % x


def emit_cached_pow10(rows):
    lines = [
        "// Generated by tools/float_tables/generate.py; do not edit.",
        "#include \"core/src/num/flt2dec/strategy/grisu.h\"",
        "",
        "namespace kelp::core::num::flt2dec::strategy::grisu {",
        "",
        "// Programs may copy-relocate this array, so its size and row layout are part of the ABI.",
        "static_assert(sizeof(CachedPow10) == 16 && alignof(CachedPow10) == 8);",
        "static_assert(offsetof(CachedPow10, f) == 0 && offsetof(CachedPow10, e) == 8 && offsetof(CachedPow10, k) == 10);",
        "",
        "const CachedPow10 CACHED_POW10[CACHED_POW10_LEN] = {",
    ]
    for f, e, k in rows:
        lines.append("    {%s, %d, %d}," % (hex64(f), e, k))
    lines += ["};", "", "}  // namespace kelp::core::num::flt2dec::strategy::grisu", ""]
    return "\n".join(lines)


def array32(name, values, per_line=6):
    out = ["inline constexpr u32 %s[%d] = {" % (name, len(values))]
    for i in range(0, len(values), per_line):
        out.append("    " + ", ".join(hex32(v) for v in values[i:i + per_line]) + ",")
    out.append("};")
    return out


def emit_dragon_tables(pow10, twopow10, big):
    lines = [
        "// Generated by tools/float_tables/generate.py; do not edit.",
        "// Powers of ten for Dragon's scaling, as 32-bit digits, least significant first.",
        "#pragma once",
        "",
        "#include \"core/src/primitive.h\"",
        "",
        "namespace kelp::core::num::flt2dec::strategy::dragon::detail {",
        "",
    ]
    lines += ["inline constexpr u32 POW10[10] = {" + ", ".join(str(v) for v in pow10) + "};"]
    lines += ["inline constexpr u32 TWOPOW10[10] = {" + ", ".join(str(v) for v in twopow10) + "};"]
    for n in (16, 32, 64, 128, 256):
        lines += array32("POW10TO%d" % n, big[n])
    lines += ["", "}  // namespace kelp::core::num::flt2dec::strategy::dragon::detail", ""]
    return "\n".join(lines)


def main():
    rows = cached_pow10()
    pow10, twopow10, big = dragon_tables()
    powers = dec2flt_powers()
    pow5 = pow5_128()
    shifts, shift_digits = left_shift_table()
    assert len(pow5) == POW5_MAX_Q - POW5_MIN_Q + 1 == 651
    outputs = [
        ("library/core/src/num/dec2flt/table.cpp", emit_dec2flt_tables(powers, pow5, shifts, shift_digits)),
        ("library/core/src/num/flt2dec/strategy/cached_pow10.cpp", emit_cached_pow10(rows)),
        ("library/core/src/num/flt2dec/strategy/dragon_tables.h", emit_dragon_tables(pow10, twopow10, big)),
    ]
    for path, text in outputs:
        write(path, text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
