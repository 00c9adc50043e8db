#include "shell/splash.h"

#include "ads/ad_service.h"
#include "ads/analytics_wrapper.h"
#include "ads/shield.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"

namespace gearloft {
using namespace eng;

REGISTER(Gearloft_Splash)
    .FIELD(splash_Wait_Timer)
    .FIELD(splashScreen)
    .FIELD(progressBar)
    .method("loadingBar", &Gearloft_Splash::loadingBar);

void Gearloft_Splash::Start() {
    Prefs().SetInt(Keys::levelselection, 0);
    if (splashScreen) splashScreen->SetActive(true);
    StartCoroutine(loadingBar(splash_Wait_Timer));
    if (auto ads = Velmora_AdManager::Instance) {
        if (auto analytics = ads->QuillonAnalytics)
            Shielded([&] { analytics->Splash_Screen_Event(); });
    }
}

Routine Gearloft_Splash::loadingBar(float waitTime) {
    // A zero or negative time would divide by zero (a NaN bar while paused) or never wait
    // and spin forever: such a bar is simply full.
    if (waitTime <= 0) {
        if (progressBar) progressBar->setFillAmount(1);
        co_return;
    }
    while (progressBar && progressBar->fillAmount() <= 0.99f) {
        float timer = 0;
        while (timer <= waitTime) {
            if (!progressBar) co_return;
            timer += Time::deltaTime();
            progressBar->setFillAmount(timer / waitTime);
            co_await EndOfFrame{};
        }
    }
}

}  // namespace gearloft
