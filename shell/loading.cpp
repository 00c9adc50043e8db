#include "shell/loading.h"

#include "ads/ad_sdk_wrapper.h"
#include "ads/ad_service.h"
#include "platform/core/reflection.h"

namespace gearloft {
using namespace eng;

REGISTER(FakeLoading).method("LoadScene", &FakeLoading::LoadScene);

REGISTER(LoadingScreen)
    .FIELD(LoadingScreenUI)
    .FIELD(LoadingBar)
    .method("LoadScene", &LoadingScreen::LoadScene);

namespace {
// The medium-rectangle ad goes straight to the wrapper, unshielded; a scene started without
// the ad service (or without its wrapper) simply has no ad.
Velmora_QuillonAdManager* adWrapper() {
    auto ads = Velmora_AdManager::Instance;
    return ads ? ads->QuillonAdManager.get() : nullptr;
}
}  // namespace

Routine FakeLoading::LoadScene(std::string sceneName) {
    // The host owns this sequence, so the cover may be gone by the time it resumes.
    Ref<FakeLoading> self = this;
    if (auto* ads = adWrapper()) ads->ShowMRECAd();
    co_await WaitRealtime{kCoverSeconds};
    if (auto* ads = adWrapper()) ads->HideMRECAd();
    if (sceneName.empty()) {
        if (self) self->gameObject()->SetActive(false);
    } else {
        SceneManager::LoadScene(sceneName);
    }
}

Routine LoadingScreen::LoadScene(std::string SceneName) {
    async = SceneManager::LoadSceneAsync(SceneName);
    if (LoadingScreenUI) LoadingScreenUI->SetActive(true);
    // Held locally: the field may be replaced by a second load while this one runs.
    std::shared_ptr<AsyncOperation> op = async;
    while (!op->isDone) {
        if (LoadingBar) LoadingBar->setFillAmount(op->progress);
        co_await NextFrame{};
    }
}

}  // namespace gearloft
