// Console lines from any bytes, run on the bundled first scene with the menu beside it: every
// line gives a status of 0, 1 or 2 with a reason when it is not 0, nothing escapes as an
// exception, nothing crashes, and no line asks for more frames than the documented bound.
// fuzz-seeds: tests/scripts
#include <algorithm>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/console.h"
#include "fuzz/fuzz_target.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/runtime.h"
#include "tests/app/script_world.h"

namespace {

namespace fs = std::filesystem;
using gearloft::Console;

// Lines past this many are not read: each may run frames, and an input must stay fast.
constexpr std::size_t kMaxLines = 64;
// Frames an input may run in all. A legal `wait 3600` is 216000 frames, which libFuzzer would
// take for a hang (an input has a second); what is under test is how a line is parsed,
// checked and refused, which happens before any frame runs. So accepted waits are cut to
// this budget, and the frame count asked for is checked against the bound instead.
constexpr int kFrameBudget = 30;

using SceneDoc = std::pair<std::string, std::shared_ptr<const nlohmann::json>>;

// The bundled scenes, read once: a load per input must not go back to the disk.
const std::vector<SceneDoc>& bundledScenes() {
    static const std::vector<SceneDoc> docs = [] {
        std::vector<SceneDoc> out;
        const fs::path dir = fs::path(eng::Runtime::defaultContentDir()) / "scenes";
        for (const char* file : {"Splash.scene.json", "MainMenu.scene.json", "Gameplay.scene.json"})
            out.emplace_back(file, std::make_shared<const nlohmann::json>(
                                       eng::readJsonFile((dir / file).string())));
        return out;
    }();
    return docs;
}

// Scenes registered from memory, prefabs from the content folder (their registry caches
// what it read, so that is kept while it holds them).
void registerBundledContent() {
    eng::SceneManager::clearRegistry();
    for (const auto& [file, doc] : bundledScenes())
        eng::SceneManager::registerScene({doc->at("scene").get<std::string>(),
                                          doc->value("buildIndex", -1),
                                          {},
                                          [doc = doc, label = file](eng::Scene& scene) {
                                              eng::loadObjects(*doc, scene, label);
                                          }});
    if (!eng::Resources::has("NoInternetPopup"))
        eng::Resources::registerFolder(eng::Runtime::defaultContentDir() + "/resources");
}

}  // namespace

FUZZ_TARGET(console_line) {
    eng::Logger::setEcho(false);
    gearloft::testing::resetScriptWorld();
    registerBundledContent();
    eng::SceneManager::LoadScene(0);
    eng::Engine::loadPendingScene();
    // The menu beside the first scene, so its operations and counters are in reach too.
    for (const auto& [file, doc] : bundledScenes())
        if (file == "MainMenu.scene.json")
            eng::loadObjects(*doc, *eng::Engine::activeScene(), file);

    std::ostringstream sink;
    Console console(sink);
    int budget = kFrameBudget;
    console.setFrameRunner([&budget](int n) {
        if (n < 0 || n > Console::kMaxFrames)
            gearloft::fuzz::violated("a line ran a frame count beyond the bound");
        const int now = std::min(n, budget);
        budget -= now;
        eng::Engine::runFrames(now);
    });

    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t lines = 0; !text.empty() && lines < kMaxLines; ++lines) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        Console::Result r;
        try {
            r = console.execute(line);
        } catch (...) {
            gearloft::fuzz::violated("an exception escaped Console::execute");
        }
        if (r.status != Console::kOk && r.status != Console::kFailed && r.status != Console::kError)
            gearloft::fuzz::violated("a status other than 0, 1 or 2");
        if (r.status != Console::kOk && r.message.empty())
            gearloft::fuzz::violated("a failure without a reason");
    }
    eng::Engine::reset();
}
