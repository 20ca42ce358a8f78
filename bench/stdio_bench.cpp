// Printing a short formatted line: KELP_PRINTLN (standard output, line-buffered) against printf
// and fmt::print on a line-buffered FILE over the same descriptor, into /dev/null, a regular file
// and a pipe drained by a reader thread. Each case points descriptor 1 at the target for its run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "kelp.h"

namespace {

enum class Target { DevNull, File, Pipe };

// Descriptor 1 points at the target while it lives; a pipe gets a thread that reads everything.
class Redirect {
public:
    explicit Redirect(Target t) {
        std::fflush(stdout);
        saved_ = ::dup(1);
        int fd = -1;
        if (t == Target::DevNull) fd = ::open("/dev/null", O_WRONLY);
        if (t == Target::File) {
            char tmpl[] = "/tmp/kelp-stdio-bench-XXXXXX";
            fd = ::mkstemp(tmpl);
            ::unlink(tmpl);
        }
        if (t == Target::Pipe) {
            int p[2];
            if (::pipe(p) != 0) std::abort();
            fd = p[1];
            reader_ = std::thread([r = p[0]] {
                char buf[65536];
                while (::read(r, buf, sizeof buf) > 0) {
                }
                ::close(r);
            });
        }
        ::dup2(fd, 1);
        ::close(fd);
        file_ = ::fdopen(::dup(1), "w");
        std::setvbuf(file_, nullptr, _IOLBF, BUFSIZ);
    }
    ~Redirect() {
        (void)kelp::std::io::stdout().flush();
        std::fclose(file_);
        ::dup2(saved_, 1);
        ::close(saved_);
        if (reader_.joinable()) reader_.join();
    }
    FILE* file() const { return file_; }

private:
    int saved_;
    FILE* file_;
    std::thread reader_;
};

const char* volatile CLIENT = "client-7";

void kelp_println(benchmark::State& state, Target t) {
    Redirect r(t);
    kelp::str client = kelp::str::from_c_str(CLIENT);
    unsigned i = 0;
    for (auto _ : state) {
        KELP_PRINTLN("request {} from {} took {} us", i, client, 42);
        ++i;
    }
}

void printf_line(benchmark::State& state, Target t) {
    Redirect r(t);
    const char* client = CLIENT;
    unsigned i = 0;
    for (auto _ : state) {
        std::fprintf(r.file(), "request %u from %s took %d us\n", i, client, 42);
        ++i;
    }
}

void fmt_line(benchmark::State& state, Target t) {
    Redirect r(t);
    std::string_view client = CLIENT;
    unsigned i = 0;
    for (auto _ : state) {
        fmt::print(r.file(), "request {} from {} took {} us\n", i, client, 42);
        ++i;
    }
}

}  // namespace

BENCHMARK_CAPTURE(kelp_println, dev_null, Target::DevNull);
BENCHMARK_CAPTURE(printf_line, dev_null, Target::DevNull);
BENCHMARK_CAPTURE(fmt_line, dev_null, Target::DevNull);
BENCHMARK_CAPTURE(kelp_println, file, Target::File);
BENCHMARK_CAPTURE(printf_line, file, Target::File);
BENCHMARK_CAPTURE(fmt_line, file, Target::File);
BENCHMARK_CAPTURE(kelp_println, pipe, Target::Pipe)->UseRealTime();
BENCHMARK_CAPTURE(printf_line, pipe, Target::Pipe)->UseRealTime();
BENCHMARK_CAPTURE(fmt_line, pipe, Target::Pipe)->UseRealTime();

BENCHMARK_MAIN();
