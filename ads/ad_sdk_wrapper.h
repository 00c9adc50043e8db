#pragma once
// The wrapper over the mediation service: starts the outside services in order, sets up the
// five formats, reloads with back-off, decides whether a rewarded ad earned its reward and
// reports every paid impression.
#include <array>
#include <string>
#include <vector>

#include "platform/core/events.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/sdk/ad_mediation.h"

namespace gearloft {

class Velmora_AdManager;
class Velmora_Ids;
class Velmora_QuillonAnalytics;
class Velmora_Consent_Manager;

class Velmora_QuillonAdManager : public eng::Behaviour {
public:
    eng::Color BannerColor{0, 0, 0, 1};
    eng::Ref<Velmora_Ids> Ids;
    eng::Ref<Velmora_AdManager> AdManager;
    eng::Ref<Velmora_QuillonAnalytics> Analytics;
    eng::Ref<Velmora_Consent_Manager> Consent;
    bool Skip = true;
    int Intertial_retryAttempt = 0;
    eng::Callback<> Actionreward;
    // 0 start-up requested, 1 consent and mobile ads done, 2 mediation and attribution
    // requested, 3 analytics started.
    std::array<bool, 4> isInisilized{};
    int Rewarded_retryAttempt = 0;

    void Start() override;

    void wait();
    void Load_All_SDKS();
    void Initilize_Solar_SDK();
    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    void Initialize_MainMenu_BannerAds();
    void Initialize_GamePlay_BannerAds();
    void InitializeMRecAds();
    void InitializeAppOpenAds();
    void LoadInterstitial();
    void LoadRewardedAd();
    void Show_MainMenu_BannerAd();
    void Hide_MainMenu_BannerAd();
    void Show_GamePlay_BannerAd();
    void Hide_GamePlay_BannerAd();
    void ShowIntertitialAd();
    void ShowRewardedAd(eng::Callback<> Action);
    void ShowMRECAd();
    void HideMRECAd();
    void ShowAppOpenAd();
    void OnAdRevenuePaidEvent(const std::string& adUnitId, const eng::sdk::AdInfo& adInfo);
    void Revenue_SolarEngine_Intertial(const eng::sdk::AdInfo& adInfo);
    void Revenue_SolarEngine_Banner(const eng::sdk::AdInfo& adInfo);
    void Revenue_SolarEngine_AppOpen(const eng::sdk::AdInfo& adInfo);
    void Revenue_SolarEngine_Rewarded(const eng::sdk::AdInfo& adInfo);
    void Revenue_SolarEngine_MREC(const eng::sdk::AdInfo& adInfo);

    // Seconds before the next try after `failures` loads failed in a row: 2, 4, ... 64.
    static float retryDelay(int failures);

private:
    void reportImpression(const eng::sdk::AdInfo& adInfo, int adType);
    void onMediationInitialized();
    void initializeBanner(const std::string& unit, const char* loadedLine);
};

}  // namespace gearloft
