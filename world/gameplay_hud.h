#pragma once
// The open world's on-screen controller: the coin balance, the pause menu, the question
// panels the world's triggers open and the answers to them (coins or a rewarded ad), the
// test drive, the bike ride, the stunt start, the locked walls, the button and car-enter
// sounds, the jump cool-down and the open world's banner and medium-rectangle placement.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/widgets.h"
#include "world/car_slider_link.h"
#include "world/gameplay_ads.h"

namespace gearloft {

class Gamemanager;

class UiManager_Game : public GameplayAdWrappers {
public:
    // The first HUD created keeps it.
    static inline eng::Ref<UiManager_Game> instance;

    eng::Ref<Gamemanager> gameManager;  // taken when the HUD first runs

    // Panels.
    eng::Ref<eng::GameObject> pnl_dummyCar;
    eng::Ref<eng::GameObject> pnl_heliCopter;
    eng::Ref<eng::GameObject> pnl_bikeRide;
    eng::Ref<eng::GameObject> pnl_stunt;
    eng::Ref<eng::GameObject> pnl_dragRace;
    eng::Ref<eng::GameObject> pnl_wallUnlock;
    eng::Ref<eng::GameObject> pnl_pause;
    eng::Ref<eng::GameObject> pnl_carsSlider;
    eng::Ref<eng::GameObject> pnl_stuntComplete;
    eng::Ref<eng::GameObject> pnl_stuntFail;
    eng::Ref<eng::GameObject> pnl_timer;
    eng::Ref<eng::GameObject> pnl_dragRaceFinish;
    eng::Ref<eng::GameObject> pnl_dragRaceFail;
    eng::Ref<eng::GameObject> pnl_123;
    eng::Ref<eng::GameObject> pnl_firstTime;
    eng::Ref<eng::GameObject> fade_kivex;
    eng::Ref<eng::GameObject> RewardHasBeenGranted;
    eng::Ref<eng::GameObject> fakeLoading;

    // Buttons.
    eng::Ref<eng::Button> btn_dummyCarRewarded;
    eng::Ref<eng::Button> btn_dummyCarCoins;
    eng::Ref<eng::Button> btn_dummyCarCancel;
    eng::Ref<eng::Button> btn_wallUnlockRewarded;
    eng::Ref<eng::Button> btn_wallUnlockCancel;
    eng::Ref<eng::Button> btn_bikeRideRewarded;
    eng::Ref<eng::Button> btn_bikeRideCoins;
    eng::Ref<eng::Button> btn_bikeRideCancel;
    eng::Ref<eng::Button> btn_bikeRideGetOut;
    eng::Ref<eng::Button> btn_sitOut;
    eng::Ref<eng::Button> btn_pause;
    eng::Ref<eng::GameObject> btn_jump;

    int testDriveAcmountInCoins = 0;

    // Labels.
    eng::Ref<eng::Text> txt_coins;
    eng::Ref<eng::Text> txt_areaDiscription;
    eng::Ref<eng::Text> txt_adsCounter;

    // Sounds.
    eng::Ref<eng::AudioSource> aud_btn;
    eng::Ref<eng::AudioSource> aud_carEnter;
    eng::Ref<eng::AudioSource> aud_bg;
    std::vector<std::shared_ptr<eng::AudioClip>> ary_carEnterClips;

    eng::Ref<OpenWorldCarSlider> sliderHandler;

    void Awake() override;
    void Start() override;

    // Coins.
    int GetPlayerCoins();
    void AddPlayerCoins(int amount);
    void DeductPlayerCoins(int amount);
    // The label is left as it was.
    void SetPlayerCoins(int amount);
    void UpdateCoins();

    void PlayButtonSound();
    void PlayRandomEnterSound();
    // The cover's sequence runs on the HUD: an empty name covers the screen for 5 s of real
    // time, a scene name switches to it after that.
    void InitFakeLoading(std::string sceneName);

    // Trigger entries: each opens its question panel and halts the player's vehicle.
    void OnTestDrivePanelTrigger();
    void OnTestDriveHelicopterTrigger();
    void OnTestDriveBikePanelTrigger();
    void OnBikeRideTrigger();
    void OnTriggerStuntPoint();
    void OnTriggerDragRacePoint();
    void OnWallUnlockTrigger();

    // Answers.
    void OnCancelDummyPanel();
    void OnCancelDummyPanelHeli();
    void OnCancelDragRacePanel();
    void OnCancel();
    void OnStuntNo();
    void OnStuntYes();
    void OnWallUnlockYes();
    void OnWallUnlockCancel();
    void OnDummyPanelCoins();
    void OnDummyPanelRewarded();
    void OnDummyPanelRewarded2x();
    void OnEndRide();
    void OnBikeCoinsBuy();
    void OnBikeRideRewarded();
    void OnCancelBikeRide();
    void RideOutBike();

    // Pause and leaving.
    void OnPause();
    void OnResume();
    void OnHome();
    void OnRestart();

    void JumpFix();
    eng::Routine JumpCoolDown();

private:
    // The test-drive car d of the recorded spot becomes the current car; false, and nothing
    // changed, when the spot or its car is missing.
    bool EnterTestDrive();
    // The bike of the recorded bike spot is ridden; false, and nothing changed, without one.
    bool EnterBike();
    // The click, then the ride for coins or after an earned ad (with the reward pop-up).
    void BuyWithCoins(int price, bool (UiManager_Game::*enter)());
    void BuyWithAd(bool (UiManager_Game::*enter)());
    void OpenPanel(const eng::Ref<eng::GameObject>& panel, bool showPanel = true);
    void ClosePanel(const eng::Ref<eng::GameObject>& panel);
    void SetBikeDrag(float drag);
    // gameManager, or the manager's instance before the HUD first ran.
    Gamemanager* gm() const;
};

// A companion with no behaviour of its own.
class UIGameController : public eng::Behaviour {
public:
    static inline eng::Ref<UIGameController> runtime;
    void Awake() override { runtime = this; }
};

}  // namespace gearloft
