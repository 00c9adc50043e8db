// Settings store costs: a read must be cheap enough to do anywhere in a frame, and the
// end-of-frame save must fit in a small slice of it.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/settings_store.h"

namespace {
namespace fs = std::filesystem;

constexpr int kKeys = 1000;

std::vector<std::string> keyNames() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) keys.push_back(fmt::format("CurrentGun{}", i));
    return keys;
}

struct TempStore {
    fs::path dir = fs::path("/tmp") / fmt::format("gearloft-bench-store-{}", ::getpid());
    eng::SettingsStore store;
    TempStore() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (!store.open((dir / "settings.db").string())) std::abort();
    }
    ~TempStore() {
        store.close();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_GetIntAmong1000(benchmark::State& state) {
    TempStore t;
    const auto keys = keyNames();
    for (int i = 0; i < kKeys; ++i) t.store.SetInt(keys[std::size_t(i)], i);
    t.store.commit();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.store.GetInt(keys[next]));
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_GetIntAmong1000);

// One frame: ten changed values, then the commit. Median and p99 per frame are reported as
// counters, since checkpoints make the mean a poor picture.
void BM_CommitTenWritesToFile(benchmark::State& state) {
    eng::Logger::setEcho(false);
    TempStore t;
    const auto keys = keyNames();
    for (int i = 0; i < kKeys; ++i) t.store.SetInt(keys[std::size_t(i)], 0);
    t.store.commit();

    std::vector<double> micros;
    micros.reserve(1 << 20);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < 10; ++k)
            t.store.SetInt(keys[std::size_t((frame * 10 + k) % kKeys)], frame);
        t.store.commit();
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    if (t.store.hasPending()) state.SkipWithError("commit failed");
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
        state.counters["max_us"] = micros.back();
    }
}
BENCHMARK(BM_CommitTenWritesToFile)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
