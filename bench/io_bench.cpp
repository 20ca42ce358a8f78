// Stream loops against the C++ peers: read_to_end of 64 MiB from memory (Cursor) vs
// std::istream::read into a growing buffer; write_fmt of 10^6 short lines into a Vec<u8> vs
// std::ostringstream and fprintf into an fmemopen stream.
#include <benchmark/benchmark.h>

#include <cstdio>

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

// The same growth policy on the peer side: double the buffer when full, read into the free part.
static void BM_std_istream_read_64MiB(benchmark::State& state) {
    std::istringstream is(big_input());
    for (auto _ : state) {
        is.clear();
        is.seekg(0);
        std::vector<char> out;
        usize len = 0;
        for (;;) {
            if (len == out.size()) out.resize(out.size() < 32 ? 32 : out.size() * 2);
            is.read(out.data() + len, static_cast<std::streamsize>(out.size() - len));
            usize n = static_cast<usize>(is.gcount());
            if (n == 0) break;
            len += n;
        }
        out.resize(len);
        benchmark::DoNotOptimize(out.data());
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
