#pragma once
// Scene changes behind a cover: the timed cover the menu and the HUD use, and the loader
// that shows an asynchronous load's progress.
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/widgets.h"

namespace gearloft {

// Sits on a full-screen cover object. Its sequence is started by the host controller on
// itself, so it keeps running when the cover hides and ends only with the host.
class FakeLoading : public eng::Behaviour {
public:
    static constexpr float kCoverSeconds = 5.0f;

    // Covers for kCoverSeconds of real time (also while paused), then loads sceneName, or
    // with an empty name just hides the cover again.
    eng::Routine LoadScene(std::string sceneName);
};

class LoadingScreen : public eng::Behaviour {
public:
    eng::Ref<eng::GameObject> LoadingScreenUI;
    eng::Ref<eng::Image> LoadingBar;
    std::shared_ptr<eng::AsyncOperation> async;

    eng::Routine LoadScene(std::string SceneName);
};

}  // namespace gearloft
