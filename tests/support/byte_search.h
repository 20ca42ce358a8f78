// Checks a pair of byte-search functions (first and last occurrence) against a byte loop for
// every length from 0 to 64 at every alignment of the slice start, with bytes that repeat and
// the searched byte absent, present once or many times (zero and high bytes included).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "kelp.h"

namespace kelp_test {

template <class First, class Last>
void check_byte_search(First first, Last last) {
    alignas(64) kelp::u8 buf[64 + 16 + 64];
    const kelp::u8 pool[] = {0x00, 0x01, 0x80, 0xFF, 0x07};
    ::std::uint32_t seed = 12345;
    auto rnd = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (kelp::usize align = 0; align < 16; ++align)
        for (kelp::usize len = 0; len <= 64; ++len)
            for (int trial = 0; trial < 6; ++trial) {
                // Trial 0 holds none of the searched bytes; later ones grow denser.
                for (auto& b : buf) b = trial == 0 ? 0x42 : pool[rnd() % (trial < 3 ? 5 : 2)];
                ::std::span<const kelp::u8> s(buf + align, len);
                for (kelp::u8 x : {kelp::u8{0x00}, kelp::u8{0x01}, kelp::u8{0x80}, kelp::u8{0xFF}}) {
                    kelp::Option<kelp::usize> want_first, want_last;
                    for (kelp::usize i = 0; i < len; ++i)
                        if (s[i] == x) {
                            if (want_first.is_none()) want_first = i;
                            want_last = i;
                        }
                    ASSERT_EQ(first(x, s), want_first) << "align " << align << " len " << len << " x " << int(x);
                    ASSERT_EQ(last(x, s), want_last) << "align " << align << " len " << len << " x " << int(x);
                }
            }
    ASSERT_EQ(first(0, ::std::span<const kelp::u8>()), kelp::None);
    ASSERT_EQ(last(0, ::std::span<const kelp::u8>()), kelp::None);
}

}  // namespace kelp_test
