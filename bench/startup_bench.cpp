// Start-up cost as whole processes: examples/hello (through the runtime's entry point, printing
// with KELP_PRINTLN) against the same program as a plain C main with printf that does not load
// libkelp, and that C program made to load libkelp (and so libstdc++) without calling it: the
// cost of loading alone. Each iteration starts the program with posix_spawn, its output on
// /dev/null, and waits for it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace {

void run_once(benchmark::State& state, const char* path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(path), nullptr};
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawn(&pid, path, &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the program");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

static void BM_kelp_hello(benchmark::State& state) { run_once(state, KELP_BUILD_DIR "/examples/hello"); }
BENCHMARK(BM_kelp_hello)->UseRealTime();

static void BM_c_hello(benchmark::State& state) { run_once(state, KELP_BUILD_DIR "/bench/peers/hello_c"); }
BENCHMARK(BM_c_hello)->UseRealTime();

static void BM_c_hello_loading_libkelp(benchmark::State& state) {
    run_once(state, KELP_BUILD_DIR "/bench/peers/hello_c_loaded");
}
BENCHMARK(BM_c_hello_loading_libkelp)->UseRealTime();

BENCHMARK_MAIN();
