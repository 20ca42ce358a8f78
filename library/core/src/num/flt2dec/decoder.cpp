#include "core/src/num/flt2dec/decoder.h"

#include <bit>

namespace kelp::core::num::flt2dec::decoder {

namespace {

template <class T, class Bits, u32 MANT_BITS, u32 EXP_BITS, i32 BIAS>
::std::pair<bool, FullDecoded> decode_bits(T v) {
    static_assert(sizeof(T) == sizeof(Bits));
    constexpr Bits FRAC_MASK = (Bits{1} << MANT_BITS) - 1;
    constexpr Bits EXP_MASK = (Bits{1} << EXP_BITS) - 1;
    // integer_decode: the exponent of an integer mantissa, the subnormals' fraction doubled so they
    // share the exponent field 1's scale.
    constexpr i32 OFFSET = BIAS + static_cast<i32>(MANT_BITS);
    Bits bits = ::std::bit_cast<Bits>(v);
    bool negative = (bits >> (MANT_BITS + EXP_BITS)) != 0;
    Bits frac = bits & FRAC_MASK;
    Bits field = (bits >> MANT_BITS) & EXP_MASK;
    FullDecoded out;
    if (field == EXP_MASK) {
        out.tag = frac == 0 ? FullDecoded::Tag::Infinite : FullDecoded::Tag::Nan;
        return {negative, out};
    }
    if (field == 0 && frac == 0) {
        out.tag = FullDecoded::Tag::Zero;
        return {negative, out};
    }
    u64 mant = field == 0 ? static_cast<u64>(frac) << 1 : static_cast<u64>(frac | (Bits{1} << MANT_BITS));
    i32 exp = static_cast<i32>(field) - OFFSET;
    bool even = (mant & 1) == 0;
    out.tag = FullDecoded::Tag::Finite;
    if (field == 0) {
        out.decoded = Decoded{mant, 1, 1, static_cast<i16>(exp), even};
    } else if (mant == u64{1} << MANT_BITS) {
        // The lower neighbour is in the binade below, half as far away as the upper one.
        out.decoded = Decoded{mant << 2, 1, 2, static_cast<i16>(exp - 2), even};
    } else {
        out.decoded = Decoded{mant << 1, 1, 1, static_cast<i16>(exp - 1), even};
    }
    return {negative, out};
}

}  // namespace

::std::pair<bool, FullDecoded> decode(f64 v) { return decode_bits<f64, u64, 52, 11, 1023>(v); }
::std::pair<bool, FullDecoded> decode(f32 v) { return decode_bits<f32, u32, 23, 8, 127>(v); }

}  // namespace kelp::core::num::flt2dec::decoder
