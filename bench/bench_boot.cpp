// A headless start as the executable makes it, up to the first frame of the first scene:
// reading only the first scene against reading every scene and prefab (--check-content and
// the tests). Goal: a player's start spends no more than a few ms on content. Then the open
// world's load against the floor of parsing its files, timed in the same run (`x_parse`: the
// machines are shared, so only ratios compare between runs), and how it grows with the scene.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/runtime.h"

using namespace eng;

namespace {

constexpr double kFrame = 1.0 / 60;

void forgetContent() {
    Logger::setEcho(false);  // a line per scene load would be most of what is measured
    Engine::reset();
    SceneManager::clearRegistry();
    Resources::clear();
}

// The content check alone: registering the files and reading what the check asks for.
void CheckContent(benchmark::State& state) {
    const auto check = static_cast<ContentCheck>(state.range(0));
    const std::string dir = Runtime::defaultContentDir();
    for (auto _ : state) {
        forgetContent();
        registerSceneFolder(dir + "/scenes");
        Resources::registerFolder(dir + "/resources");
        if (check == ContentCheck::All)
            validateContent();
        else
            validateScene(*SceneManager::find(0));
    }
    forgetContent();
    state.SetLabel(check == ContentCheck::All ? "every scene and prefab" : "first scene only");
}
BENCHMARK(CheckContent)
    ->Arg(int(ContentCheck::FirstScene))
    ->Arg(int(ContentCheck::All))
    ->Unit(benchmark::kMillisecond);

// Start, the first scene loaded and one frame run, then down again: what a player waits
// for before the splash shows, less the process start.
void BootToFirstFrame(benchmark::State& state) {
    const auto check = static_cast<ContentCheck>(state.range(0));
    const auto data = std::filesystem::temp_directory_path() / "gearloft-bench-boot";
    for (auto _ : state) {
        forgetContent();
        Runtime::start({data.string(), Runtime::defaultContentDir(), false, true, check});
        SceneManager::LoadScene(0);
        Engine::loadPendingScene();
        Engine::frame(kFrame);
        if (SceneManager::GetActiveScene().buildIndex != 0)
            return state.SkipWithError("the first scene did not load");
        Runtime::shutdown();
    }
    forgetContent();
    state.SetLabel(check == ContentCheck::All ? "every scene and prefab" : "first scene only");
}
BENCHMARK(BootToFirstFrame)
    ->Arg(int(ContentCheck::FirstScene))
    ->Arg(int(ContentCheck::All))
    ->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

// The open world's scene file, then every prefab file, as text.
std::vector<std::string> gameplayTexts() {
    const std::filesystem::path dir = Runtime::defaultContentDir();
    std::vector<std::string> texts{fileText(dir / "scenes" / "Gameplay.scene.json")};
    std::vector<std::filesystem::path> prefabs;
    for (auto& e : std::filesystem::directory_iterator(dir / "resources"))
        if (e.path().string().ends_with(".prefab.json")) prefabs.push_back(e.path());
    std::sort(prefabs.begin(), prefabs.end());
    for (auto& p : prefabs) texts.push_back(fileText(p));
    return texts;
}

// Milliseconds to parse the texts with the library alone, at best over a few rounds.
double parseMs(const std::vector<std::string>& texts, std::size_t count) {
    double best = 1e300;
    for (int round = 0; round < 20; ++round) {
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < count; ++i)
            benchmark::DoNotOptimize(nlohmann::json::parse(texts[i]));
        best = std::min(best, msBetween(t0, Clock::now()));
    }
    return best;
}

// The "Gameplay" scene switched to again and again from itself, as a restart does: the old
// one torn down, the file's objects made, set and woken, its prefabs already read. Against
// parsing its file, and its file with every prefab file.
void LoadGameplayScene(benchmark::State& state) {
    forgetContent();
    const auto data = std::filesystem::temp_directory_path() / "gearloft-bench-boot";
    Runtime::start({data.string(), Runtime::defaultContentDir(), false, true});
    SceneManager::LoadScene("Gameplay");
    Engine::loadPendingScene();
    if (SceneManager::GetActiveScene().name != "Gameplay")
        return state.SkipWithError("the open world did not load");
    Engine::frame(kFrame);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        SceneManager::LoadScene("Gameplay");
        Engine::loadPendingScene();
        ms.push_back(msBetween(t0, Clock::now()));
        state.PauseTiming();
        Engine::frame(kFrame);  // its first frame runs too, as it would in the game
        state.ResumeTiming();
    }
    const double objects = double(Engine::activeScene()->objects().size());
    Runtime::shutdown();
    forgetContent();
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const auto texts = gameplayTexts();
    const double scene = parseMs(texts, 1), all = parseMs(texts, texts.size());
    state.counters["objects"] = objects;
    state.counters["median_ms"] = median;
    state.counters["parse_scene_ms"] = scene;
    state.counters["parse_all_ms"] = all;
    state.counters["x_parse_scene"] = median / scene;
    state.counters["x_parse"] = median / all;  // goal: 2 or less
}
BENCHMARK(LoadGameplayScene)->Unit(benchmark::kMillisecond);

// Growth with the scene: the "Gameplay" file's objects made k times over in one scene (each
// copy a file of its own, so its paths and ids stay its own), then thrown away, nothing woken.
// Linear when ms_per_copy stays put as k grows.
void BuildGameplayObjectsTimes(benchmark::State& state) {
    forgetContent();
    const std::string dir = Runtime::defaultContentDir();
    Resources::registerFolder(dir + "/resources");
    const auto doc = readJsonFile(dir + "/scenes/Gameplay.scene.json");
    const int copies = int(state.range(0));
    std::vector<double> ms;
    std::size_t objects = 0;
    for (auto _ : state) {
        Scene scratch("Scratch", -1);
        const auto t0 = Clock::now();
        std::vector<GameObject*> roots;
        for (int k = 0; k < copies; ++k) {
            auto made = buildObjects(doc, scratch, "Gameplay.scene.json");
            roots.insert(roots.end(), made.begin(), made.end());
        }
        objects = scratch.objects().size();
        Engine::discardBuilding(roots);
        ms.push_back(msBetween(t0, Clock::now()));
    }
    forgetContent();
    std::sort(ms.begin(), ms.end());
    state.counters["objects"] = double(objects);
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["ms_per_copy"] = ms[ms.size() / 2] / copies;
}
BENCHMARK(BuildGameplayObjectsTimes)->ArgName("copies")->Arg(1)->Arg(2)->Arg(4)->Unit(
    benchmark::kMillisecond);

}  // namespace
