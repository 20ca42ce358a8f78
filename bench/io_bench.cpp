// Stream loops against the C++ peers: read_to_end of 64 MiB from memory (Cursor) vs
// std::istream::read into a growing buffer.
#include <benchmark/benchmark.h>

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

BENCHMARK_MAIN();
