// From process start to the visible login dialog, beside an empty Qt dialog program started the
// same way (offscreen, a settings folder of its own); both end at once when their window has been painted.
// Run by hand: cmake --preset bench && cmake --build --preset bench && build-bench/bench/pelorin_start_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the program to its end; false when it could not be started or failed.
bool RunOnce(const std::string& program, const std::vector<std::string>& environment)
{
    std::vector<std::string> env = environment;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = program;
    char* argv[] = {name.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, name.c_str(), &quiet, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (failed)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Start(benchmark::State& state, const std::string& program, std::vector<std::string> environment)
{
    const auto config = std::filesystem::temp_directory_path() / ("pelorin-start-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config);
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    environment.push_back("XDG_CONFIG_HOME=" + config.string());
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        if (!RunOnce(program, environment)) {
            state.SkipWithError(("could not run " + program).c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    std::filesystem::remove_all(config);
}

void EmptyQtDialog(benchmark::State& state) { Start(state, PELORIN_EMPTY_DIALOG, {}); }
// What any dialog with text pays beyond the empty one: the font set-up.
void QtDialogWithText(benchmark::State& state) { Start(state, PELORIN_EMPTY_DIALOG, {"PELORIN_DIALOG_WITH_TEXT=1"}); }
void PelorinLoginDialog(benchmark::State& state) { Start(state, PELORIN_PROGRAM, {"PELORIN_QUIT_WHEN_SHOWN=1"}); }

} // namespace

BENCHMARK(EmptyQtDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(QtDialogWithText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(PelorinLoginDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_MAIN();
