// Buffered writing against stdio: BufWriter (8192 bytes) against fwrite with a fully buffered
// setvbuf of the same size, and LineWriter (1024 bytes) against fwrite with line buffering of
// the same size, each writing short records (8 to 64 bytes; 2^20 of them, or 2^16 lines for the
// line-buffered pair) into /dev/null and into a pipe that another thread drains. Both sides reach write(2)
// directly; stdio takes its stream lock on every fwrite, as a user calling it would.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "kelp.h"

using namespace kelp::prelude;
namespace io = kelp::std::io;

namespace {

// Records per iteration; line buffering makes one system call per record, so it gets fewer.
constexpr usize records(bool line) { return line ? usize{1} << 16 : usize{1} << 20; }

// write(2) to a descriptor, as stdio's own stream does.
struct FdWriter final : io::Write {
    int fd;
    explicit FdWriter(int fd) : fd(fd) {}
    io::Result<usize> write(std::span<const u8> buf) override {
        ssize_t n = ::write(fd, buf.data(), buf.size());
        if (n < 0) return Err(io::Error::last_os_error());
        return Ok(static_cast<usize>(n));
    }
    io::Result<Unit> flush() override { return Ok(); }
};

// A record of `len` bytes; a line (ending in a line feed) when `line`.
std::string record(usize len, bool line) {
    std::string r;
    for (usize i = 0; i < len; ++i) r += static_cast<char>('a' + i % 26);
    if (line) r.back() = '\n';
    return r;
}

// The target of one benchmark: /dev/null, or a pipe with a thread reading everything.
class Target {
public:
    explicit Target(bool pipe) {
        if (!pipe) {
            fd_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            return;
        }
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        fd_ = fds[1];
        read_fd_ = fds[0];
        drainer_ = std::thread([fd = read_fd_] {
            static char buf[1 << 16];
            while (::read(fd, buf, sizeof buf) > 0) {
            }
        });
    }
    ~Target() {
        ::close(fd_);
        if (drainer_.joinable()) drainer_.join();
        if (read_fd_ >= 0) ::close(read_fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    int read_fd_ = -1;
    std::thread drainer_;
};

void set_counters(benchmark::State& state, usize len, bool line) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * records(line) * len));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records(line)));
}

template <class Writer>
void run_kelp(benchmark::State& state, bool line) {
    usize len = static_cast<usize>(state.range(0));
    Target target(state.range(1) != 0);
    std::string rec = record(len, line);
    std::span<const u8> bytes(reinterpret_cast<const u8*>(rec.data()), rec.size());
    Writer w(line ? 1024 : 8192, FdWriter(target.fd()));
    for (auto _ : state) {
        for (usize i = 0; i < records(line); ++i)
            if (w.write_all(bytes).is_err()) state.SkipWithError("write failed");
        if (w.flush().is_err()) state.SkipWithError("flush failed");
    }
    set_counters(state, len, line);
}

void run_stdio(benchmark::State& state, bool line) {
    usize len = static_cast<usize>(state.range(0));
    Target target(state.range(1) != 0);
    std::string rec = record(len, line);
    FILE* f = ::fdopen(::dup(target.fd()), "w");
    ::setvbuf(f, nullptr, line ? _IOLBF : _IOFBF, line ? 1024 : 8192);
    for (auto _ : state) {
        for (usize i = 0; i < records(line); ++i)
            if (std::fwrite(rec.data(), 1, rec.size(), f) != rec.size()) state.SkipWithError("fwrite failed");
        std::fflush(f);
    }
    std::fclose(f);
    set_counters(state, len, line);
}

void BM_kelp_BufWriter(benchmark::State& state) { run_kelp<io::BufWriter<FdWriter>>(state, false); }
void BM_stdio_fwrite_full(benchmark::State& state) { run_stdio(state, false); }
void BM_kelp_LineWriter(benchmark::State& state) { run_kelp<io::LineWriter<FdWriter>>(state, true); }
void BM_stdio_fwrite_line(benchmark::State& state) { run_stdio(state, true); }

void args(benchmark::internal::Benchmark* b) {
    for (int pipe : {0, 1})
        for (int len : {8, 16, 64}) b->Args({len, pipe});
    b->ArgNames({"len", "pipe"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_kelp_BufWriter)->Apply(args);
BENCHMARK(BM_stdio_fwrite_full)->Apply(args);
BENCHMARK(BM_kelp_LineWriter)->Apply(args);
BENCHMARK(BM_stdio_fwrite_line)->Apply(args);

}  // namespace

BENCHMARK_MAIN();
