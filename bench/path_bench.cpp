// Path operations against std::filesystem::path on the same 1024 paths: walking the components,
// parent, extension and join; each starting from the text (as a caller holding a string does)
// and, for std::filesystem, also from a path object built beforehand. Then reading an
// environment variable: env::var_os against getenv plus a copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kelp.h"
#include "std/src/env/env.h"

using namespace kelp::prelude;
namespace fs = ::std::filesystem;
using kelp::std::path::Path;

namespace {

// Builds the shared list of path texts once, on the first call, and returns the same vector from
// then on, so every case walks identical inputs in identical order.
const std::vector<std::string>& inputs() {
    static const std::vector<std::string> v = [] {
        const char* dirs[] = {"/usr/lib/x86_64-linux-gnu", "src/core/fmt", "./build/../out", "/home/user/.config/app",
                              "a//b/./c", "/var/log", "../../include/kelp", "tests/std/path"};
        const char* names[] = {"libkelp.so.1", "formatter.cpp", "archive.tar.gz", "README", ".profile",
                               "data.json", "x", "settings.toml"};
        std::vector<std::string> out;
        for (int i = 0; i < 1024; ++i) {
            std::string p = dirs[i % 8];
            p += '/';
            // Adding i / 8 shifts the pairing by one name for each run of eight directories; plain
            // i % 8 would tie each directory to a single name. With it, 64 consecutive values of i
            // cover all 64 pairs: i = 8 joins directory 0 to name 1, and i = 9 gives
            // "src/core/fmt/archive.tar.gz".
            p += names[(i / 8 + i) % 8];
            // Every fifth path ends in a slash, as i = 10 does with "./build/../out/README/".
            // Since 5 and 64 share no factor, each pair turns up both with and without the slash.
            if (i % 5 == 0) p += '/';
            out.push_back(p);
        }
        return out;
    }();
    return v;
}

// Passes pointer and length, so no terminator is searched for. Callers pass strings owned by the
// static vector in inputs(), whose bytes stay in place for the whole run.
Path as_path(const std::string& s) { return Path::from_bytes({reinterpret_cast<const u8*>(s.data()), s.size()}); }

// The same texts in the same order, already converted, so the prebuilt cases leave out the cost of
// constructing a path from its string.
const std::vector<fs::path>& fs_inputs() {
    static const std::vector<fs::path> v(inputs().begin(), inputs().end());
    return v;
}

}  // namespace

static void BM_kelp_components(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& s : inputs()) {
            usize n = 0;
            // Summing the lengths uses every component, so the walk cannot be optimised away.
            for (auto c : as_path(s).components()) n += c.as_os_str().len();
            benchmark::DoNotOptimize(n);
        }
    // One item is one path; the 1024 must match the loop bound in inputs().
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_kelp_components);

static void BM_fs_components(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& s : inputs()) {
            fs::path p(s);
            usize n = 0;
            // For "/var/log/README" the elements are "/", "var", "log" and "README", so n is 1 + 3
            // + 3 + 6 = 13. A trailing slash adds an empty last element, which counts 0.
            for (const fs::path& c : p) n += c.native().size();
            benchmark::DoNotOptimize(n);
        }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_fs_components);

static void BM_fs_components_prebuilt(benchmark::State& state) {
    for (auto _ : state)
        for (const fs::path& p : fs_inputs()) {
            usize n = 0;
            for (const fs::path& c : p) n += c.native().size();
            benchmark::DoNotOptimize(n);
        }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_fs_components_prebuilt);

static void BM_kelp_parent(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& s : inputs()) {
            auto p = as_path(s).parent();
            benchmark::DoNotOptimize(p);
        }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_kelp_parent);

static void BM_fs_parent(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& s : inputs()) {
            // With a trailing slash, parent_path only drops the slash: "/var/log/x/" gives
            // "/var/log/x".
            fs::path p = fs::path(s).parent_path();
            benchmark::DoNotOptimize(p);
        }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_fs_parent);

static void BM_fs_parent_prebuilt(benchmark::State& state) {
    for (auto _ : state)
        for (const fs::path& s : fs_inputs()) {
            // The result is still a new path object, so that cost remains in the prebuilt case.
            fs::path p = s.parent_path();
            benchmark::DoNotOptimize(p);
        }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_fs_parent_prebuilt);

static void BM_kelp_extension(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& s : inputs()) {
            auto e = as_path(s).extension();
            benchmark::DoNotOptimize(e);
        }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_kelp_extension);

static void BM_fs_extension(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& s : inputs()) {
            // "archive.tar.gz" gives ".gz" and ".profile" gives an empty path, as does any text
            // ending in a slash, because its filename is empty.
            fs::path e = fs::path(s).extension();
            benchmark::DoNotOptimize(e);
        }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_fs_extension);

static void BM_fs_extension_prebuilt(benchmark::State& state) {
    for (auto _ : state)
        for (const fs::path& s : fs_inputs()) {
            fs::path e = s.extension();
            benchmark::DoNotOptimize(e);
        }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_fs_extension_prebuilt);

static void BM_kelp_join(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& s : inputs()) {
            auto j = as_path(s).join("child.txt");
            // Reading the length of the joined path keeps the join itself from being dropped.
            benchmark::DoNotOptimize(j.as_os_str().len());
        }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_kelp_join);

static void BM_fs_join(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& s : inputs()) {
            // The operator adds a separator only where none is present, so "/var/log/README" and
            // "/var/log/README/" both yield 25 bytes.
            fs::path j = fs::path(s) / "child.txt";
            benchmark::DoNotOptimize(j.native().size());
        }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_fs_join);

static void BM_fs_join_prebuilt(benchmark::State& state) {
    for (auto _ : state)
        for (const fs::path& s : fs_inputs()) {
            fs::path j = s / "child.txt";
            benchmark::DoNotOptimize(j.native().size());
        }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_fs_join_prebuilt);

namespace {
struct EnvFixture {
    // The final 1 overwrites an inherited value, so both lookups read the same 45-byte text.
    EnvFixture() { ::setenv("KELP_BENCH_VALUE", "/usr/local/bin:/usr/bin:/bin:/usr/local/games", 1); }
};
// A namespace-scope object, so its constructor sets the variable before main starts any benchmark.
const EnvFixture ENV_FIXTURE;
}  // namespace

// Each iteration is a single lookup, so the time per iteration is the cost of one call and no item
// count is set.
static void BM_kelp_var_os(benchmark::State& state) {
    for (auto _ : state) {
        auto v = kelp::std::env::var_os("KELP_BENCH_VALUE");
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_kelp_var_os);

static void BM_getenv_copy(benchmark::State& state) {
    for (auto _ : state) {
        const char* v = ::getenv("KELP_BENCH_VALUE");
        // getenv returns a pointer into the environment, so the copy gives the caller a string of
        // its own. The test is needed because constructing std::string from a null pointer is
        // undefined.
        std::string copy = v ? std::string(v) : std::string();
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_getenv_copy);

BENCHMARK_MAIN();
