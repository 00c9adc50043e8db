// A headless start as the executable makes it, up to the first frame of the first scene:
// reading only the first scene against reading every scene and prefab (--check-content and
// the tests). Goal: a player's start spends no more than a few ms on content.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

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

}  // namespace
