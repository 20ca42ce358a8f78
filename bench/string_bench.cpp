// String and slice helpers against memcpy, memcmp and std::string: repeat and clone of 1 MiB
// (each side allocates a fresh block and fills it), insert_str and retain on a few KiB, and
// the comparison of two 1 MiB byte slices that differ only in their last byte.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kelp.h"

using namespace kelp::prelude;

namespace {

constexpr usize MIB = usize{1} << 20;

std::string text_of(usize len) {
    std::string s;
    for (usize i = 0; s.size() < len; ++i) s += static_cast<char>('a' + (i * 7) % 26);
    return s;
}

str view(const std::string& s) { return str::from_utf8_unchecked(s.data(), s.size()); }

void set_bytes(benchmark::State& state, usize n) { state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n)); }

// 64 bytes repeated to 1 MiB.
void BM_kelp_repeat_1MiB(benchmark::State& state) {
    std::string unit = text_of(64);
    for (auto _ : state) {
        String r = kelp::alloc::str::repeat(view(unit), MIB / 64);
        benchmark::DoNotOptimize(r.as_ptr());
    }
    set_bytes(state, MIB);
}
void BM_memcpy_fresh_1MiB(benchmark::State& state) {
    std::string src = text_of(MIB);
    for (auto _ : state) {
        char* p = static_cast<char*>(std::malloc(MIB));
        std::memcpy(p, src.data(), MIB);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    set_bytes(state, MIB);
}
void BM_std_string_repeat_1MiB(benchmark::State& state) {
    std::string unit = text_of(64);
    for (auto _ : state) {
        std::string r;
        r.reserve(MIB);
        for (usize i = 0; i < MIB / 64; ++i) r += unit;
        benchmark::DoNotOptimize(r.data());
    }
    set_bytes(state, MIB);
}
BENCHMARK(BM_kelp_repeat_1MiB);
BENCHMARK(BM_memcpy_fresh_1MiB);
BENCHMARK(BM_std_string_repeat_1MiB);

void BM_kelp_clone_1MiB(benchmark::State& state) {
    String s = String::from(view(text_of(MIB)));
    for (auto _ : state) {
        String c = s.clone();
        benchmark::DoNotOptimize(c.as_ptr());
    }
    set_bytes(state, MIB);
}
void BM_std_string_copy_1MiB(benchmark::State& state) {
    std::string s = text_of(MIB);
    for (auto _ : state) {
        std::string c = s;
        benchmark::DoNotOptimize(c.data());
    }
    set_bytes(state, MIB);
}
BENCHMARK(BM_kelp_clone_1MiB);
BENCHMARK(BM_std_string_copy_1MiB);

// A 5-byte insert near the middle of a 4 KiB text and its removal, per iteration. The position
// walks over 64 neighbouring bytes: the two buffers start at different offsets within a cache
// line, and one fixed position would hand one side the better alignment of the tail move.
void BM_kelp_insert_str(benchmark::State& state) {
    String s = String::from(view(text_of(4096)));
    usize k = 0;
    for (auto _ : state) {
        usize at = 2048 + (k++ & 63);
        s.insert_str(at, "hello");
        s.replace_range(at, at + 5, "");
        benchmark::DoNotOptimize(s.as_ptr());
    }
}
void BM_std_string_insert(benchmark::State& state) {
    std::string s = text_of(4096);
    usize k = 0;
    for (auto _ : state) {
        usize at = 2048 + (k++ & 63);
        s.insert(at, "hello");
        s.erase(at, 5);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_kelp_insert_str);
BENCHMARK(BM_std_string_insert);

// Every 'a' removed from a 16 KiB text copied into a reused string.
void BM_kelp_retain(benchmark::State& state) {
    String base = String::from(view(text_of(16384)));
    String s = base.clone();
    for (auto _ : state) {
        s.clone_from(base);
        s.retain([](char32_t c) { return c != U'a'; });
        benchmark::DoNotOptimize(s.as_ptr());
    }
    set_bytes(state, 16384);
}
void BM_std_string_erase(benchmark::State& state) {
    std::string base = text_of(16384);
    std::string s = base;
    for (auto _ : state) {
        s.assign(base);
        std::erase(s, 'a');
        benchmark::DoNotOptimize(s.data());
    }
    set_bytes(state, 16384);
}
BENCHMARK(BM_kelp_retain);
BENCHMARK(BM_std_string_erase);

struct Pair {
    std::string a = text_of(MIB), b = text_of(MIB);
    Pair() { b.back() = '#'; }
};
const Pair& pair() {
    static Pair p;
    return p;
}
void BM_kelp_slice_cmp_1MiB(benchmark::State& state) {
    std::span<const u8> a(reinterpret_cast<const u8*>(pair().a.data()), MIB);
    std::span<const u8> b(reinterpret_cast<const u8*>(pair().b.data()), MIB);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(kelp::core::slice::cmp(a, b) < 0);
    }
    set_bytes(state, MIB);
}
void BM_kelp_slice_eq_1MiB(benchmark::State& state) {
    std::span<const u8> a(reinterpret_cast<const u8*>(pair().a.data()), MIB);
    std::span<const u8> b(reinterpret_cast<const u8*>(pair().b.data()), MIB);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(kelp::core::slice::eq(a, b));
    }
    set_bytes(state, MIB);
}
void BM_kelp_str_cmp_1MiB(benchmark::State& state) {
    str a = view(pair().a), b = view(pair().b);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(a < b);
    }
    set_bytes(state, MIB);
}
void BM_memcmp_1MiB(benchmark::State& state) {
    const char* a = pair().a.data();
    const char* b = pair().b.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(std::memcmp(a, b, MIB) < 0);
    }
    set_bytes(state, MIB);
}
BENCHMARK(BM_kelp_slice_cmp_1MiB);
BENCHMARK(BM_kelp_slice_eq_1MiB);
BENCHMARK(BM_kelp_str_cmp_1MiB);
BENCHMARK(BM_memcmp_1MiB);

}  // namespace

BENCHMARK_MAIN();
