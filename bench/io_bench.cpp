// Stream loops against the C++ peers: read_to_end of 64 MiB from memory (Cursor) vs
// std::istream::read into a buffer grown the same way; write_fmt of 10^6 short lines into a new
// Vec<u8> vs {fmt}'s format_to into a new memory_buffer (the peer a C++ user picks for formatted
// output into memory), std::ostringstream and fprintf into an fmemopen stream.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include <sstream>
#include <string>
#include <vector>

#include "kelp.h"

using namespace kelp::prelude;
namespace io = kelp::std::io;

static constexpr usize BIG = usize{64} << 20;

static const std::string& big_input() {
    static const std::string s(BIG, 'k');
    return s;
}

static void BM_kelp_read_to_end_64MiB(benchmark::State& state) {
    const std::string& in = big_input();
    for (auto _ : state) {
        io::Cursor<std::span<const u8>> c(std::span<const u8>(reinterpret_cast<const u8*>(in.data()), in.size()));
        Vec<u8> out;
        usize n = c.read_to_end(out).unwrap();
        benchmark::DoNotOptimize(out.as_ptr());
        if (n != BIG) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BIG));
}
BENCHMARK(BM_kelp_read_to_end_64MiB)->Unit(benchmark::kMillisecond);

// The same growth on the peer side: read_to_end grows its Vec with realloc to at least twice the
// capacity (and at least 32 bytes more) and reads into the uninitialised spare room, so the peer
// does exactly that with realloc too. (A std::vector would allocate, copy and free on every
// doubling and zero the new room, and lose by a factor that says nothing about the read loop.)
static void BM_std_istream_read_64MiB(benchmark::State& state) {
    std::istringstream is(big_input());
    for (auto _ : state) {
        is.clear();
        is.seekg(0);
        char* out = nullptr;
        usize cap = 0, len = 0;
        for (;;) {
            if (len == cap) {
                usize want = cap * 2 > len + 32 ? cap * 2 : len + 32;
                out = static_cast<char*>(std::realloc(out, want));
                cap = want;
            }
            is.read(out + len, static_cast<std::streamsize>(cap - len));
            usize n = static_cast<usize>(is.gcount());
            if (n == 0) break;
            len += n;
        }
        benchmark::DoNotOptimize(out);
        std::free(out);
        if (len != BIG) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BIG));
}
BENCHMARK(BM_std_istream_read_64MiB)->Unit(benchmark::kMillisecond);

static constexpr u32 LINES = 1000000;

static void BM_kelp_write_fmt_1e6_lines(benchmark::State& state) {
    for (auto _ : state) {
        Vec<u8> out;
        io::VecWriter w(out);
        for (u32 i = 0; i < LINES; ++i) (void)KELP_WRITE(w, "line {}: {}\n", i, "ok");
        benchmark::DoNotOptimize(out.as_ptr());
    }
}
BENCHMARK(BM_kelp_write_fmt_1e6_lines)->Unit(benchmark::kMillisecond);

static void BM_fmt_format_to_1e6_lines(benchmark::State& state) {
    for (auto _ : state) {
        ::fmt::memory_buffer out;
        for (u32 i = 0; i < LINES; ++i) ::fmt::format_to(std::back_inserter(out), "line {}: {}\n", i, "ok");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_fmt_format_to_1e6_lines)->Unit(benchmark::kMillisecond);

static void BM_std_ostringstream_1e6_lines(benchmark::State& state) {
    for (auto _ : state) {
        std::ostringstream os;
        for (u32 i = 0; i < LINES; ++i) os << "line " << i << ": " << "ok" << '\n';
        std::string s = std::move(os).str();
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_std_ostringstream_1e6_lines)->Unit(benchmark::kMillisecond);

static void BM_fprintf_fmemopen_1e6_lines(benchmark::State& state) {
    static std::vector<char> buf(usize{32} << 20);
    for (auto _ : state) {
        FILE* f = fmemopen(buf.data(), buf.size(), "w");
        for (u32 i = 0; i < LINES; ++i) std::fprintf(f, "line %u: %s\n", i, "ok");
        std::fclose(f);
        benchmark::DoNotOptimize(buf.data());
    }
}
BENCHMARK(BM_fprintf_fmemopen_1e6_lines)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
