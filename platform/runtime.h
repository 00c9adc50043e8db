#pragma once
// Brings the engine layer up for a run: data folder, log file, settings store, content,
// and the per-frame work of the other layers hooked into the frame loop.
#include <optional>
#include <string>

namespace eng {

// How much content a start reads before anything runs. Reading every file costs more the
// bigger the world grows; a player's start needs only the first scene, and every other scene
// is still checked when it loads (a bad one is refused and logged).
enum class ContentCheck { FirstScene, All };

struct RuntimeOptions {
    std::optional<std::string> dataDir;  // default: the user's data folder
    std::string contentDir;              // scenes/ and resources/ under it; empty: none
    bool fresh = false;                  // erase the settings store first
    bool offline = false;                // report no internet whatever the machine has
    ContentCheck check = ContentCheck::FirstScene;
};

class Runtime {
public:
    // Registers every scene and prefab file, checks that a scene has build index 0 and reads
    // the content options.check asks for, then opens the data folder. Throws LoadError for
    // bad content, before anything else is done; std::runtime_error when the data folder
    // cannot be made.
    static void start(const RuntimeOptions& options);
    // Registers and reads every scene and prefab under contentDir, as a load would, and
    // touches nothing else. Throws the first LoadError.
    static void checkContent(const std::string& contentDir);
    // Commits what is pending and closes the files.
    static void shutdown();
    // Ends the run from a place that cannot be returned to (the display gone under a call
    // into it): logs why as one error line, shuts down as above, and leaves with the status
    // without the static destructors, which would tear down what the lost display's
    // libraries still hold. A second call while the first is under way only saves and
    // leaves.
    [[noreturn]] static void abandon(int status, const std::string& why);
    // Input, saving and the other layers' frame work; idempotent.
    static void installHooks();
    static std::string defaultContentDir();
};

}  // namespace eng
