#pragma once
// The menu scene's controller: coins, the panel chain from main menu to vehicle selection,
// buying vehicles with coins or rewarded ads, the unlock-all deals and the menu's ads.
#include <string>
#include <vector>

#include "platform/core/events.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/widgets.h"

namespace gearloft {

// The rewarded offers pay out through MenuRewards, which the menu listens to while it lives.
class VL_MainMenuManager : public eng::Behaviour {
public:
    static inline eng::Ref<VL_MainMenuManager> Instance;

    // Developer flags.
    bool isZorvanTestMode = false;
    bool aMZ = false;

    eng::Ref<eng::GameObject> Environment;
    eng::Ref<eng::GameObject> mainMenuManager_MainMenuPanel;
    eng::Ref<eng::GameObject> mainMenuManager_ModeSelectionPanel;
    eng::Ref<eng::GameObject> mainMenuManager_GunSelectionPanel;
    eng::Ref<eng::GameObject> mainMenuManager_LevelSelectionPanel;
    eng::Ref<eng::GameObject> mainMenuManager_SettingPanel;
    eng::Ref<eng::GameObject> mainMenuManager_ExitPanel;
    eng::Ref<eng::GameObject> mainMenuManager_ShopPanel;
    eng::Ref<eng::GameObject> RewardHasBeenGranted;
    eng::Ref<eng::Text> mainMenuManager_MainMenuCoins;
    eng::Ref<eng::Text> mainMenuManager_LevelSelectionCoins;
    eng::Ref<eng::Text> mainMenuManager_GunSelectionCoins;
    int mainMenuManager_Coins = 0;
    std::vector<eng::Ref<eng::GameObject>> mainMenuManager_Levels;
    eng::Ref<eng::GameObject> mainMenuManager_InsufficentCoinsPopup;
    eng::Ref<eng::GameObject> mainMenuManager_SelectBtn;
    eng::Ref<eng::GameObject> mainMenuManager_BuyBtnWatchAd;
    eng::Ref<eng::GameObject> mainMenuManager_BuyBtnWithCoins;
    eng::Ref<eng::Text> mainMenuManager_GunPriceText;
    eng::Ref<eng::GameObject> lockImg;
    eng::Ref<eng::GameObject> mainMenuManager_LeftBtn;
    eng::Ref<eng::GameObject> mainMenuManager_RightBtn;
    eng::Ref<eng::GameObject> mainMenuManager_3dGuns;
    std::vector<eng::Ref<eng::GameObject>> mainMenuManager_Cars;
    std::vector<int> mainMenuManager_CarsPrice;
    int mainMenuManager_SelectedCar = 0;
    bool bike = false;
    bool car = false;
    bool showRoom = false;
    eng::Ref<eng::GameObject> UnlockAlBikes;
    eng::Ref<eng::GameObject> UnlockAlCars;
    eng::Ref<eng::GameObject> AdWAitPanel;
    eng::Ref<eng::GameObject> fakeLoading;

    void Awake() override;
    void Start() override;
    // Left and Right browse the vehicles on display, as their arrow buttons do.
    void Update() override;

    // Button handlers.
    void Play();
    void SelecteMode(int id);
    void Left_Right(bool right);
    void selectGun();
    void SelectLevel(int lvlnum);
    void SelectGun();
    void BuyGunwithCoins();
    void BuyGun();
    void BuyGunRewardddd();
    void UnlockAllCars();
    void UnlockAllBike();
    void UnlockEveryThing();
    void Unlockcar();
    void UnlockBike();
    void UnlockEveryThingss();
    void UnlockAllGuns();
    void UnlockAllLevels();
    void RemoveAds();
    void AdCoins(int CoinsToAd);
    void DeductCoins(int CoinstoDeduct);
    void Shop();
    void Setting();
    void Exit();
    void ReturntoMenu();
    void ReturntoModeSelection();
    void ReturntoGunSelection();
    void SoundOnoff(eng::Slider* slider);
    void OpenUrl(std::string Link);
    void CloseApplication();
    void OnBuyRewarded();
    void ApOpenAd();
    void Show_Intertial_Ad();
    void InitFakeLoading(std::string sceneName);

    // Ad wrappers: the shared ones (ads/ad_wrappers.h), under the menu's names.
    void Applovin_Show_Rewarded_Ad(eng::Callback<> action);
    void Applovin_Show_MREC_Ad();
    void Hide_MREC_Ad();
    void Applovin_Show_AppOpen_Ad();
    void Applovin_Show_MainMenu_Banner_Ad();
    void Applovin_Hide_MainMenu_Banner_Ad();
    void Applovin_Hide_GamePlay_Banner_Ad();

    // 0.5 s, the ad-wait cover, 0.3 s, an interstitial, cover off; one copy per call.
    eng::Routine Applovin_Show_Intertial_Wait();
    // 2 s of game time, then the app-open ad.
    eng::Routine AppOpenWait();

    // Reads "TotalCoins" and writes it to the three labels.
    void RefreshCoins();
    // The select or buy widgets for the vehicle on display.
    void RefreshBuyWidgets();
    // Shows RewardHasBeenGranted.
    void ShowRewardGranted();

private:
    void SetUpVehicleDisplay();
    void UpdateArrows();
    void Click();
    void GrantDisplayedVehicle(bool deductPrice);
};

}  // namespace gearloft
