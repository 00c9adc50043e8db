// Memory of a long idle session: the game left on its main menu for 10, 40 and 160 game
// hours (headless, virtual clock), with its ads online and with no internet. The peak
// resident size must stay flat from one length to the next, and the data folder's log and
// record files within their limit (two files of LogFiles::kLimit each at most).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/core/log.h"

namespace {
namespace fs = std::filesystem;

struct Run {
    double peakMB = 0;
    double filesMB = 0;
    double largestFileMB = 0;
};

// One run of the game itself, as a player's device would have it, in a data folder of its own.
Run runIdleMenu(double hours, bool offline) {
    const fs::path dir = fs::path("/tmp") / fmt::format("gearloft-bench-memory-{}", ::getpid());
    fs::remove_all(dir);
    const std::string seconds = fmt::format("{}", hours * 3600);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        const std::string data = dir.string();
        if (offline)
            ::execl(GEARLOFT_GAME_BIN, "gearloft", "--headless", "--seconds", seconds.c_str(),
                    "--data-dir", data.c_str(), "--offline", static_cast<char*>(nullptr));
        else
            ::execl(GEARLOFT_GAME_BIN, "gearloft", "--headless", "--seconds", seconds.c_str(),
                    "--data-dir", data.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(fmt::format("{} did not run through", GEARLOFT_GAME_BIN));

    Run r;
    r.peakMB = double(usage.ru_maxrss) / 1024;  // ru_maxrss is in KiB
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".log" && ext != ".jsonl") continue;
        const double mb = double(entry.file_size()) / (1024 * 1024);
        r.filesMB += mb;
        r.largestFileMB = std::max(r.largestFileMB, mb);
    }
    fs::remove_all(dir);
    return r;
}

void IdleMenu(benchmark::State& state) {
    const double hours = double(state.range(0));
    const bool offline = state.range(1) != 0;
    Run r;
    for (auto _ : state) r = runIdleMenu(hours, offline);
    state.SetLabel(offline ? "offline" : "online");
    state.counters["game_hours"] = hours;
    state.counters["peak_rss_MB"] = r.peakMB;
    state.counters["log_and_record_files_MB"] = r.filesMB;
    state.counters["largest_file_MB"] = r.largestFileMB;
    state.counters["file_limit_MB"] = double(eng::LogFiles::kLimit) / (1024 * 1024);
}
BENCHMARK(IdleMenu)
    ->ArgsProduct({{10, 40, 160}, {0, 1}})
    ->ArgNames({"hours", "offline"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
