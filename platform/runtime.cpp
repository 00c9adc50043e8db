#include "platform/runtime.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/shader_file.h"
#include "platform/sdk/dispatch.h"
#include "platform/services/services.h"
#include "platform/store/settings_store.h"

namespace eng {
namespace fs = std::filesystem;

void Runtime::installHooks() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Engine::addHook(Phase::Input, [] { Input::beginFrame(); });
    // Once per fixed step, after FixedUpdate: the simulation and its trigger callbacks.
    Engine::addHook(Phase::Physics, [] { Physics::Simulate(Time::fixedDeltaTime()); });
    // Outside services answer on the main thread, a few frames after a request.
    sdk::installHooks();
    // The frame's writes go to the store's writer together, once the frame is over; the
    // frame does not wait for the disk.
    Engine::addHook(Phase::EndOfFrame, [] { Prefs().commit(); });
}

std::string Runtime::defaultContentDir() { return GEARLOFT_CONTENT_DIR; }

namespace {
void loadContent(const std::string& dir, ContentCheck check) {
    Assets::setRoot(dir);
    fs::path scenes = fs::path(dir) / "scenes";
    fs::path resources = fs::path(dir) / "resources";
    if (fs::is_directory(scenes)) registerSceneFolder(scenes.string());
    if (fs::is_directory(resources)) Resources::registerFolder(resources.string());
    if (check == ContentCheck::All) validateContent();
    const SceneInfo* first = SceneManager::find(0);
    if (!first) throw LoadError("no scene at build index 0");
    if (check == ContentCheck::FirstScene) validateScene(*first);
}
}  // namespace

void Runtime::checkContent(const std::string& contentDir) {
    loadContent(contentDir, ContentCheck::All);
    // Shader files are read and checked too; compiling them waits for a window.
    ShaderFile::LoadAll();
}

void Runtime::start(const RuntimeOptions& o) {
    // Content first: bad content stops the run before the data folder is touched, so even
    // --fresh erases nothing then.
    if (!o.contentDir.empty()) loadContent(o.contentDir, o.check);
    std::string data = Application::resolveDataDir(o.dataDir);
    Application::setPersistentDataPath(data);
    Logger::openFile((fs::path(data) / "gearloft.log").string());
    Prefs().open((fs::path(data) / "settings.db").string());
    if (o.fresh) {
        Prefs().DeleteAll();
        Prefs().commit();
    }
    if (o.offline) Application::setReachabilityOverride(false);
    installHooks();
}

void Runtime::shutdown() {
    // Scenes go down through the engine, as a load takes them down, so what they do on the
    // way out (OnDisable, OnDestroy) runs while the store is still open.
    Engine::reset();
    Prefs().close();
    Logger::closeFile();
}

void Runtime::abandon(int status, const std::string& why) {
    static bool underWay = false;
    if (!underWay) {
        underWay = true;
        Debug::LogError(why);
        shutdown();
    } else {
        // Something in the shutdown failed the same way: keep what can be kept.
        Prefs().close();
        Logger::closeFile();
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace eng
