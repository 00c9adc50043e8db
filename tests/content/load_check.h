#pragma once
// Loads bytes as a scene file and as a prefab file the way the game does (register, start-up
// check, then the real load that wakes the objects) and says which promise of the loader
// they broke, if any: a file either loads, or fails with one LoadError that starts with the
// file's name, and nothing of a failed load stays behind. The file may instance the bundled
// prefabs and two fixtures of nested instances. Shared by the fuzz target and the mutation
// run of the bundled content.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/runtime.h"
#include "platform/sdk/dispatch.h"
#include "platform/services/services.h"
#include "platform/store/settings_store.h"

namespace gearloft::testing {

// A prefab a checked file may instance.
struct PrefabFile {
    std::string name;  // the file name without its suffix
    std::string text;
};

// Two small prefabs of real components, one holding two instances of the other with
// overrides, so a checked file can reach nested instances. They sort after every bundled
// name and depend on nothing else, so their own check never fails first.
inline const std::vector<PrefabFile>& fixturePrefabs() {
    static const std::vector<PrefabFile> files = {
        {"zzBadge", R"({"objects": [ {"name": "Badge", "id": "badge",
            "components": [ {"type": "Image", "color": [1, 1, 0, 1]}, {"type": "PopupCloser"} ],
            "children": [ {"name": "Label", "components": [ {"type": "Text", "text": "1", "fontSize": 20},
                {"type": "Button", "onClick": [ {"target": {"id": "badge"}, "component": "PopupCloser",
                                                 "method": "Hide"} ]} ]} ]} ]})"},
        {"zzConvoy",
         R"({"objects": [ {"name": "Convoy", "components": [ {"type": "Canvas", "sortingOrder": 5} ],
            "children": [
              {"prefab": "zzBadge", "name": "Lead", "override": {"Label": {"Text": {"text": "Lead"}}}},
              {"prefab": "zzBadge", "name": "Tail", "active": false,
               "override": {"": {"Image": {"color": [0, 0, 1]}}, "Label": {"Button": {"interactable": false}}}},
              {"name": "Link", "components": [ {"type": "Button", "onClick": [
                  {"target": "Convoy/Lead", "component": "PopupCloser", "method": "Hide"} ]} ]} ]} ]})"},
    };
    return files;
}

// What a checked file may instance: the bundled prefabs and the fixtures.
inline const std::vector<PrefabFile>& prefabLibrary() {
    static const std::vector<PrefabFile> files = [] {
        std::vector<PrefabFile> out;
        const std::string suffix = ".prefab.json";
        for (auto& e : std::filesystem::directory_iterator(eng::Runtime::defaultContentDir() +
                                                           "/resources")) {
            std::string file = e.path().filename().string();
            if (!file.ends_with(suffix)) continue;
            std::ifstream in(e.path(), std::ios::binary);
            out.push_back({file.substr(0, file.size() - suffix.size()),
                           std::string(std::istreambuf_iterator<char>(in), {})});
        }
        std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
        out.insert(out.end(), fixturePrefabs().begin(), fixturePrefabs().end());
        return out;
    }();
    return files;
}

struct ContentLoad {
    std::string broken;                   // the promise that did not hold; empty when all did
    std::string sceneError, prefabError;  // the LoadError of each way in, empty when it loaded
};

namespace detail {

// One folder per process for the files and for whatever the woken objects save.
inline const std::filesystem::path& checkDir() {
    struct Dir {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("gearloft-content-check-" + std::to_string(::getpid()));
        Dir() { std::filesystem::create_directories(path); }
        ~Dir() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Dir dir;
    return dir.path;
}

inline void resetWorld() {
    eng::Engine::reset();
    eng::sdk::resetAll();
    eng::SceneManager::clearRegistry();
    eng::Resources::clear();
    eng::Prefs().DeleteAll();
    eng::Logger::clear();
}

inline bool nothingLeft() {
    return eng::Engine::activeScene()->objects().empty() &&
           eng::Engine::persistentScene()->objects().empty();
}

inline size_t errorLines() {
    size_t n = 0;
    for (auto& l : eng::Logger::captured()) n += l.level == eng::LogLevel::Error;
    return n;
}

inline std::string writeFile(const std::string& file, std::string_view bytes) {
    auto path = (checkDir() / file).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

// Runs one way in; a LoadError must start with the label, any other exception is a fault.
template <class F>
std::string expectLoadOrLoadError(const std::string& label, F&& f, std::string& broken) {
    try {
        f();
        return {};
    } catch (const eng::LoadError& e) {
        std::string what = e.what();
        if (what.rfind(label + ": ", 0) != 0)
            broken = "a LoadError that does not name " + label + ": " + what;
        return what.empty() ? "?" : what;
    } catch (const std::exception& e) {
        broken = std::string("an exception other than LoadError escaped: ") + e.what();
        return e.what();
    }
}

// Registers the library, and `extra`, as prefabs; one named as the checked file gives way
// to it. Only the checked file is validated: the rest is what it may instance.
inline void registerLibrary(const std::string& name, const std::vector<PrefabFile>& extra) {
    // The library never changes, so its files are written once, in a folder of their own
    // where the checked file's bytes never land.
    static const std::map<std::string, std::string> libraryPaths = [] {
        std::map<std::string, std::string> out;
        std::filesystem::create_directories(checkDir() / "library");
        for (const PrefabFile& f : prefabLibrary())
            out[f.name] = writeFile("library/" + f.name + ".prefab.json", f.text);
        return out;
    }();
    for (const auto& [prefab, path] : libraryPaths)
        if (prefab != name) eng::Resources::registerPrefab(prefab, path);
    for (const PrefabFile& f : extra)
        if (f.name != name)
            eng::Resources::registerPrefab(f.name, writeFile(f.name + ".prefab.json", f.text));
}

}  // namespace detail

// `name` is the file name without its suffix, as a bundled file would have it.
inline ContentLoad checkContentLoad(std::string_view bytes, const std::string& name,
                                    const std::vector<PrefabFile>& extra = {}) {
    using namespace eng;
    ContentLoad r;
    Logger::setEcho(false);
    const std::string dataPath = Application::persistentDataPath();
    Application::setPersistentDataPath(detail::checkDir().string());
    Application::setReachabilityOverride(true);

    // As a scene file.
    detail::resetWorld();
    const std::string sceneLabel = name + ".scene.json";
    const std::string scenePath = detail::writeFile(sceneLabel, bytes);
    r.sceneError = detail::expectLoadOrLoadError(
        sceneLabel,
        [&] {
            detail::registerLibrary(name, extra);
            registerSceneFile(scenePath);
            validateScenes();
        },
        r.broken);
    if (r.broken.empty() && !detail::nothingLeft())
        r.broken = "the start-up check left objects behind";
    if (r.broken.empty() && r.sceneError.empty()) {
        const std::string scene = SceneManager::registered().front()->name;
        SceneManager::LoadScene(scene);
        Engine::loadPendingScene();
        if (SceneManager::GetActiveScene().name != scene)
            r.broken = "a scene that passed the check did not load: " +
                       (Logger::captured().empty() ? "" : Logger::captured().back().text);
    }

    // As a prefab.
    if (r.broken.empty()) {
        detail::resetWorld();
        const std::string prefabLabel = name + ".prefab.json";
        detail::registerLibrary(name, extra);
        Resources::registerPrefab(name, detail::writeFile(prefabLabel, bytes));
        r.prefabError = detail::expectLoadOrLoadError(
            prefabLabel, [&] { validatePrefab(name); }, r.broken);
        if (r.broken.empty() && !detail::nothingLeft())
            r.broken = "the start-up check left a prefab behind";
        if (r.broken.empty()) {
            Logger::clear();
            GameObject* copy = Resources::Instantiate(name);
            if (copy && !r.prefabError.empty())
                r.broken = "a prefab the check refused was instantiated";
            if (!copy && r.prefabError.empty())
                r.broken = "a prefab that passed the check was not instantiated";
            if (!copy && r.broken.empty()) {
                if (detail::errorLines() != 1 || Logger::captured().back().text != r.prefabError)
                    r.broken = "a failed instantiation did not log its one error";
                else if (!detail::nothingLeft())
                    r.broken = "a failed instantiation left objects behind";
            }
        }
    }
    detail::resetWorld();
    Application::setReachabilityOverride(std::nullopt);
    Application::setPersistentDataPath(dataPath);
    Logger::setEcho(true);
    return r;
}

}  // namespace gearloft::testing
