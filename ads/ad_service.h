#pragma once
// The ad service facade: the one way the game shows ads. It lives for the whole run, owns
// the no-internet and no-video pop-ups and the move out of the first scene, and shields
// every ad call so nothing reaches the player.
#include "platform/core/events.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/sdk/ad_mediation.h"

namespace gearloft {

class Velmora_QuillonAdManager;
class Velmora_QuillonAnalytics;

class Velmora_AdManager : public eng::Behaviour {
public:
    static inline eng::Ref<Velmora_AdManager> Instance;

    eng::Ref<Velmora_QuillonAdManager> QuillonAdManager;
    eng::Ref<Velmora_QuillonAnalytics> QuillonAnalytics;
    eng::sdk::BannerPosition ApplovinBannerPositions = eng::sdk::BannerPosition::BottomCenter;
    eng::sdk::AdViewPosition ApplovinMRECPositions = eng::sdk::AdViewPosition::Centered;
    eng::Ref<eng::GameObject> internetPopup;
    eng::Ref<eng::GameObject> internetPopupFake;

    void Awake() override;
    void Start() override;

    void Applovin_Show_MainMenu_Banner_Ad();
    void Applovin_Hide_MainMenu_Banner_Ad();
    void Applovin_Show_GamePlay_Banner_Ad();
    void Applovin_Hide_GamePlay_Banner_Ad();
    void Applovin_Show_Intertial_Ad();
    void Applovin_Show_Rewarded_Ad(eng::Callback<> reward);
    void Applovin_Show_MREC_Ad();
    void Applovin_Hide_MREC_Ad();
    void Applovin_Show_AppOpen_Ad();
    void No_Internet_Avalible();
    void Retry();
    void No_Video_Ad_Popup();
    void Reward_For_Applovin_Rewarded_AD(eng::Callback<> reward);
    void Reward_For_Applovin_Rewarded_AD_Skipped();
    void Reward_For_Applovin_Rewarded_AD_Failed();
    void Reward_For_Applovin_Rewarded_Intertial_AD();
    void Reward_For_Applovin_Rewarded_Intertial_AD_Skipped();
    void Reward_For_Applovin_Rewarded_Intertial_AD_Failed();
    // The move out of the first scene: 10 s of game time, then build index 1.
    eng::Routine Load(int allowWait);
    void LoadNextScene(int addWait);
};

}  // namespace gearloft
