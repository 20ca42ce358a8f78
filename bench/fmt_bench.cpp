// Formatting a line of five string and bool arguments: KELP_FORMAT into a new String against
// fmt::format ({fmt}) into a new std::string and snprintf into a stack buffer; and, with reused
// buffers on both sides, KELP_WRITE into a cleared String against {fmt}'s compiled format string
// (FMT_COMPILE) with format_to into a cleared memory_buffer. Both format strings are split at
// compile time, so the reused-buffer pair compares the engines alone.
#include <benchmark/benchmark.h>
#include <fmt/compile.h>
#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "kelp.h"

using namespace kelp::prelude;

namespace {
// Times three formatters on one line built from three strings and two bools, first with bare
// placeholders and then with widths, alignment and precision. The inputs are volatile globals that
// each benchmark copies to locals before its loop, so the compiler cannot treat the values as
// constants and format ahead of time, while the loop itself pays for no volatile reads. Inside the
// loop a benchmark either makes a new result per pass or clears and refills one that lives outside
// it. The result's address or buffer goes to DoNotOptimize, so the text counts as used.
const char* volatile NAME = "alice";
const char* volatile CITY = "Lisbon";
const char* volatile ROLE = "maintainer";
volatile bool ACTIVE = true;
volatile bool ADMIN = false;
}  // namespace

static void BM_kelp_format_plain(benchmark::State& state) {
    // The C strings are converted once, before the loop, so that step is not timed.
    str name = str::from_c_str(NAME), city = str::from_c_str(CITY), role = str::from_c_str(ROLE);
    bool active = ACTIVE, admin = ADMIN;
    for (auto _ : state) {
        // s is local to the pass, so creating and destroying the String are part of the
        // measurement.
        String s = KELP_FORMAT("user {} from {} active={} role={} admin={}\n", name, city, active, role, admin);
        benchmark::DoNotOptimize(s.as_ptr());
    }
}
BENCHMARK(BM_kelp_format_plain);

static void BM_fmt_format_plain(benchmark::State& state) {
    ::std::string_view name = NAME, city = CITY, role = ROLE;
    bool active = ACTIVE, admin = ADMIN;
    for (auto _ : state) {
        ::std::string s = ::fmt::format("user {} from {} active={} role={} admin={}\n", name, city, active, role, admin);
        // The line is 63 characters long, too long for the in-object buffer of the common
        // std::string implementations, so each pass allocates and frees.
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_fmt_format_plain);

static void BM_kelp_write_reused_plain(benchmark::State& state) {
    str name = str::from_c_str(NAME), city = str::from_c_str(CITY), role = str::from_c_str(ROLE);
    bool active = ACTIVE, admin = ADMIN;
    String s;
    for (auto _ : state) {
        // Emptying the String first makes a pass produce one line instead of adding to the
        // previous one.
        s.clear();
        (void)KELP_WRITE(s, "user {} from {} active={} role={} admin={}\n", name, city, active, role, admin);
        benchmark::DoNotOptimize(s.as_ptr());
    }
}
BENCHMARK(BM_kelp_write_reused_plain);

static void BM_fmt_compile_format_to_reused_plain(benchmark::State& state) {
    ::std::string_view name = NAME, city = CITY, role = ROLE;
    bool active = ACTIVE, admin = ADMIN;
    ::fmt::memory_buffer buf;
    for (auto _ : state) {
        // back_inserter appends, so without the clear the text would grow by 63 characters per
        // pass. clear() keeps the capacity, and the line fits in the inline storage of
        // memory_buffer (500 bytes by default), so no pass needs the heap.
        buf.clear();
        ::fmt::format_to(::std::back_inserter(buf), FMT_COMPILE("user {} from {} active={} role={} admin={}\n"), name,
                         city, active, role, admin);
        benchmark::DoNotOptimize(buf.data());
    }
}
BENCHMARK(BM_fmt_compile_format_to_reused_plain);

static void BM_snprintf_plain(benchmark::State& state) {
    const char *name = NAME, *city = CITY, *role = ROLE;
    bool active = ACTIVE, admin = ADMIN;
    for (auto _ : state) {
        char buf[128];
        // printf has no conversion that spells out a bool, so the words are chosen here to get the
        // same text as the other formatters.
        int n = ::snprintf(buf, sizeof buf, "user %s from %s active=%s role=%s admin=%s\n", name, city,
                           active ? "true" : "false", role, admin ? "true" : "false");
        // Passing the array itself marks its contents as used; n, the length snprintf returns, is
        // kept alive as well.
        benchmark::DoNotOptimize(buf);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_snprintf_plain);

// The same line with widths and alignment on every argument.
static void BM_kelp_format_padded(benchmark::State& state) {
    str name = str::from_c_str(NAME), city = str::from_c_str(CITY), role = str::from_c_str(ROLE);
    bool active = ACTIVE, admin = ADMIN;
    for (auto _ : state) {
        // The specs cover left, right and centre alignment, plus a precision that cuts the role
        // short instead of padding it.
        String s = KELP_FORMAT("user {:<8} from {:>10} active={:^7} role={:.4} admin={:>6}\n", name, city, active,
                               role, admin);
        benchmark::DoNotOptimize(s.as_ptr());
    }
}
BENCHMARK(BM_kelp_format_padded);

static void BM_fmt_format_padded(benchmark::State& state) {
    ::std::string_view name = NAME, city = CITY, role = ROLE;
    bool active = ACTIVE, admin = ADMIN;
    for (auto _ : state) {
        ::std::string s = ::fmt::format("user {:<8} from {:>10} active={:^7} role={:.4} admin={:>6}\n", name, city,
                                        active, role, admin);
        // The fields come out as "alice   ", "    Lisbon", " true  " (the odd space goes to the
        // right), "main" and " false", which makes a line of 68 characters.
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_fmt_format_padded);

static void BM_kelp_write_reused_padded(benchmark::State& state) {
    str name = str::from_c_str(NAME), city = str::from_c_str(CITY), role = str::from_c_str(ROLE);
    bool active = ACTIVE, admin = ADMIN;
    String s;
    for (auto _ : state) {
        // As in the plain case, the clear keeps each pass to a single line.
        s.clear();
        (void)KELP_WRITE(s, "user {:<8} from {:>10} active={:^7} role={:.4} admin={:>6}\n", name, city, active, role,
                         admin);
        benchmark::DoNotOptimize(s.as_ptr());
    }
}
BENCHMARK(BM_kelp_write_reused_padded);

static void BM_fmt_compile_format_to_reused_padded(benchmark::State& state) {
    ::std::string_view name = NAME, city = CITY, role = ROLE;
    bool active = ACTIVE, admin = ADMIN;
    ::fmt::memory_buffer buf;
    for (auto _ : state) {
        // The padded line still fits in the inline storage, so this pair too compares formatting
        // without allocation on the {fmt} side.
        buf.clear();
        ::fmt::format_to(::std::back_inserter(buf),
                         FMT_COMPILE("user {:<8} from {:>10} active={:^7} role={:.4} admin={:>6}\n"), name, city,
                         active, role, admin);
        benchmark::DoNotOptimize(buf.data());
    }
}
BENCHMARK(BM_fmt_compile_format_to_reused_padded);

static void BM_snprintf_padded(benchmark::State& state) {
    const char *name = NAME, *city = CITY, *role = ROLE;
    bool active = ACTIVE, admin = ADMIN;
    for (auto _ : state) {
        // 68 characters and the terminator fit in 128 bytes. Longer inputs would be truncated by
        // snprintf, not written past the end, and n would still report the full length.
        char buf[128];
        // printf cannot centre, so "%-7s" pads on the right: "true   " where the others write "
        // true  ". The line has the same length, but not the same bytes.
        int n = ::snprintf(buf, sizeof buf, "user %-8s from %10s active=%-7s role=%.4s admin=%6s\n", name, city,
                           active ? "true" : "false", role, admin ? "true" : "false");
        benchmark::DoNotOptimize(buf);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_snprintf_padded);

BENCHMARK_MAIN();
