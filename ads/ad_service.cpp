/*
 * Forwards the game's ad requests to the wrapper and deals with a missing connection. Start begins
 * the services when the network is reachable; otherwise a pop-up appears and game time stops until
 * Retry finds a connection. Requests go out through wrapperOf, mostly inside Shielded, and the
 * results of rewarded ads come back when the wrapper calls the Reward_For methods from its event
 * handlers. Awake publishes Instance, which the wrapper and the analytics code use to find this
 * object.
 */
#include "ads/ad_service.h"

#include "ads/ad_sdk_wrapper.h"
#include "ads/analytics_wrapper.h"
#include "ads/shield.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_file.h"
#include "platform/services/services.h"

namespace gearloft {
using namespace eng;

REGISTER(Velmora_AdManager)
    .instance(&Velmora_AdManager::Instance)
    .FIELD(QuillonAdManager)
    .FIELD(QuillonAnalytics)
    .FIELD(ApplovinBannerPositions)
    .FIELD(ApplovinMRECPositions)
    .FIELD(internetPopup)
    .FIELD(internetPopupFake)
    .method("Applovin_Show_MainMenu_Banner_Ad",
            &Velmora_AdManager::Applovin_Show_MainMenu_Banner_Ad)
    .method("Applovin_Hide_MainMenu_Banner_Ad",
            &Velmora_AdManager::Applovin_Hide_MainMenu_Banner_Ad)
    .method("Applovin_Show_GamePlay_Banner_Ad",
            &Velmora_AdManager::Applovin_Show_GamePlay_Banner_Ad)
    .method("Applovin_Hide_GamePlay_Banner_Ad",
            &Velmora_AdManager::Applovin_Hide_GamePlay_Banner_Ad)
    .method("Applovin_Show_Intertial_Ad", &Velmora_AdManager::Applovin_Show_Intertial_Ad)
    // From a control or the console the ad carries no reward of its own.
    .action("Applovin_Show_Rewarded_Ad",
            [](Velmora_AdManager& a) { a.Applovin_Show_Rewarded_Ad(nullptr); })
    .method("Applovin_Show_MREC_Ad", &Velmora_AdManager::Applovin_Show_MREC_Ad)
    .method("Applovin_Hide_MREC_Ad", &Velmora_AdManager::Applovin_Hide_MREC_Ad)
    .method("Applovin_Show_AppOpen_Ad", &Velmora_AdManager::Applovin_Show_AppOpen_Ad)
    .method("No_Internet_Avalible", &Velmora_AdManager::No_Internet_Avalible)
    .method("Retry", &Velmora_AdManager::Retry)
    .method("No_Video_Ad_Popup", &Velmora_AdManager::No_Video_Ad_Popup)
    .method("Reward_For_Applovin_Rewarded_AD_Skipped",
            &Velmora_AdManager::Reward_For_Applovin_Rewarded_AD_Skipped)
    .method("Reward_For_Applovin_Rewarded_AD_Failed",
            &Velmora_AdManager::Reward_For_Applovin_Rewarded_AD_Failed)
    .method("Reward_For_Applovin_Rewarded_Intertial_AD",
            &Velmora_AdManager::Reward_For_Applovin_Rewarded_Intertial_AD)
    .method("Reward_For_Applovin_Rewarded_Intertial_AD_Skipped",
            &Velmora_AdManager::Reward_For_Applovin_Rewarded_Intertial_AD_Skipped)
    .method("Reward_For_Applovin_Rewarded_Intertial_AD_Failed",
            &Velmora_AdManager::Reward_For_Applovin_Rewarded_Intertial_AD_Failed)
    .method("Load", &Velmora_AdManager::Load)
    .method("LoadNextScene", &Velmora_AdManager::LoadNextScene);

namespace {
// Called inside the Shielded lambdas rather than before them, so that a missing wrapper is dealt
// with there like any other failure of the ad call.
Velmora_QuillonAdManager& wrapperOf(const Ref<Velmora_QuillonAdManager>& w) {
    return Required(w, "QuillonAdManager");
}
}  // namespace

void Velmora_AdManager::Awake() {
    // Load later replaces the first scene; without this the object would go with it, and Instance
    // with the pop-up handling too.
    DontDestroyOnLoad(gameObject());
    Instance = this;
}

// Offline, nothing is started and no later attempt is scheduled: start-up then waits for Retry.
void Velmora_AdManager::Start() {
    if (!Application::internetReachable()) {
        No_Internet_Avalible();
        return;
    }
    if (!QuillonAdManager) return;
    QuillonAdManager->isInisilized[0] = true;
    QuillonAdManager->wait();
}

void Velmora_AdManager::Applovin_Show_MainMenu_Banner_Ad() {
    Shielded([&] { wrapperOf(QuillonAdManager).Show_MainMenu_BannerAd(); });
}
void Velmora_AdManager::Applovin_Hide_MainMenu_Banner_Ad() {
    Shielded([&] { wrapperOf(QuillonAdManager).Hide_MainMenu_BannerAd(); });
}
void Velmora_AdManager::Applovin_Show_GamePlay_Banner_Ad() {
    Shielded([&] { wrapperOf(QuillonAdManager).Show_GamePlay_BannerAd(); });
}
void Velmora_AdManager::Applovin_Hide_GamePlay_Banner_Ad() {
    Shielded([&] { wrapperOf(QuillonAdManager).Hide_GamePlay_BannerAd(); });
}
void Velmora_AdManager::Applovin_Show_Intertial_Ad() {
    Shielded([&] { wrapperOf(QuillonAdManager).ShowIntertitialAd(); });
}
// The callback is moved on to the wrapper, which holds it until the ad closes. It may be null, and
// it is dropped when no ad is ready.
void Velmora_AdManager::Applovin_Show_Rewarded_Ad(Callback<> reward) {
    Shielded([&] { wrapperOf(QuillonAdManager).ShowRewardedAd(std::move(reward)); });
}
// A missing wrapper is quietly ignored in both MREC calls, which test the reference instead of
// using wrapperOf.
void Velmora_AdManager::Applovin_Show_MREC_Ad() {
    if (QuillonAdManager) QuillonAdManager->ShowMRECAd();
}
void Velmora_AdManager::Applovin_Hide_MREC_Ad() {
    if (QuillonAdManager) QuillonAdManager->HideMRECAd();
}
void Velmora_AdManager::Applovin_Show_AppOpen_Ad() {
    Shielded([&] { wrapperOf(QuillonAdManager).ShowAppOpenAd(); });
}

void Velmora_AdManager::No_Internet_Avalible() {
    if (QuillonAdManager) QuillonAdManager->isInisilized[0] = false;
    // Only the last pop-up is kept for Retry to remove, so an older one would stay on
    // screen for good: it goes when a newer one takes its place.
    if (internetPopup) Destroy(internetPopup.get());
    internetPopup = Resources::Instantiate("NoInternetPopup");
    // Stops game time behind the pop-up. Retry is what sets it back to 1, so anything waiting on
    // game time, such as Load, is held until then.
    Time::setTimeScale(0);
}

// While still offline it returns at once, leaving the pop-up up and time stopped so the player can
// try again.
void Velmora_AdManager::Retry() {
    if (!Application::internetReachable()) return;
    Time::setTimeScale(1);
    if (QuillonAdManager) {
        QuillonAdManager->isInisilized[0] = true;
        // Carries on from wherever start-up got to: steps whose flags are set are skipped, so a
        // connection lost late in the game does not start mediation twice.
        QuillonAdManager->wait();
    }
    if (internetPopup) Destroy(internetPopup.get());
    // Switched off, not destroyed, so this object can be shown again.
    if (internetPopupFake) internetPopupFake->SetActive(false);
}

void Velmora_AdManager::No_Video_Ad_Popup() { Resources::Instantiate("NoVideo"); }

// Called by the wrapper when a rewarded ad closes after its reward was earned. The game's callback
// runs inside Shielded, and a null one, as sent by the registered action, simply pays nothing.
void Velmora_AdManager::Reward_For_Applovin_Rewarded_AD(Callback<> reward) {
    Shielded([&] {
        Debug::Log("I have Some Reward Due to Applovin RewardedIntertial AD");
        if (reward) reward();
    });
}
void Velmora_AdManager::Reward_For_Applovin_Rewarded_AD_Skipped() {
    Shielded([] { Debug::Log("Skipped an Applovin Rewarded AD"); });
}
void Velmora_AdManager::Reward_For_Applovin_Rewarded_AD_Failed() {
    Shielded([&] { No_Video_Ad_Popup(); });
}
void Velmora_AdManager::Reward_For_Applovin_Rewarded_Intertial_AD() {
    Shielded([] { Debug::Log("I have Some Reward Due to Applovin RewardedIntertial AD"); });
}
void Velmora_AdManager::Reward_For_Applovin_Rewarded_Intertial_AD_Skipped() {
    Shielded([] { Debug::Log("Skipped an Applovin Rewarded AD"); });
}
void Velmora_AdManager::Reward_For_Applovin_Rewarded_Intertial_AD_Failed() {
    Shielded([&] { No_Video_Ad_Popup(); });
}

// The wait counts game time, so the no-internet pop-up pauses it: if time stops after 4 s, the
// remaining 6 s run only once Retry restores the time scale.
Routine Velmora_AdManager::Load(int) {
    co_await WaitSeconds{10.0f};
    SceneManager::LoadScene(1);
}

// The coroutine runs on this object, which outlives the scene being left.
void Velmora_AdManager::LoadNextScene(int) { StartCoroutine(Load(0)); }

}  // namespace gearloft
