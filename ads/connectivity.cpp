#include "ads/connectivity.h"

#include "ads/ad_service.h"
#include "ads/shield.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_file.h"
#include "platform/core/time.h"
#include "platform/services/services.h"

namespace gearloft {
using namespace eng;

REGISTER(InternetChecker_Kivex).FIELD(popup).method("Check", &InternetChecker_Kivex::Check);

REGISTER(InternetChecker);

REGISTER(NoInternetManager).FIELD(btn_retry);

void InternetChecker_Kivex::Start() { StartCoroutine(Check()); }

// Real time, so the check keeps running while its own pop-up has the game frozen.
Routine InternetChecker_Kivex::Check() {
    const bool online = Application::internetReachable();
    if (online && popup) {
        Debug::Log("ALL SET...");
        Time::setTimeScale(1);
        Destroy(popup);
    }
    if (!online && !popup) {
        Debug::Log("Internet not avail");
        popup = Resources::Instantiate("NoInternetPopup");
        Time::setTimeScale(0);
    }
    co_await WaitRealtime{5.0f};
    StartCoroutine(Check());
}

void NoInternetManager::Awake() {
    if (!btn_retry) return;
    // The ad service is looked up at the press, so a pop-up made before it still works.
    btn_retry->onClick.AddListener(this, [] {
        Shielded([] {
            if (auto ads = Velmora_AdManager::Instance) ads->Retry();
        });
    });
}

}  // namespace gearloft
