/*
 * Runs the menu scene as a set of panels that button handlers switch on and off, with the player's
 * progress kept in Prefs. Awake prepares the saved values and the reward listeners; SelecteMode
 * then sets car, bike or showRoom, from which SetUpVehicleDisplay picks the vehicle to show first.
 * Browsing moves mainMenuManager_SelectedCar, the index that the price, the ownership test, buying
 * and selecting share, and RefreshBuyWidgets redraws the buy widgets from it. selectGun saves that
 * index and ends in InitFakeLoading, which starts the cover and the scene change. Rewarded ads
 * grant later, through callbacks.
 */
#include "shell/main_menu.h"

#include <fmt/format.h>

#include "ads/ad_service.h"
#include "ads/ad_wrappers.h"
#include "ads/analytics_wrapper.h"
#include "ads/menu_rewards.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/saturating.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/services/services.h"
#include "platform/store/settings_store.h"
#include "shell/loading.h"
#include "shell/progress_keys.h"
#include "shell/sound.h"

namespace gearloft {
using namespace eng;
using M = VL_MainMenuManager;

// Fields and handlers are registered under these strings, so renaming one here also changes the
// name that a lookup has to use.
REGISTER(VL_MainMenuManager)
    .instance(&M::Instance)
    .FIELD(isZorvanTestMode)
    .FIELD(aMZ)
    .FIELD(Environment)
    .FIELD(mainMenuManager_MainMenuPanel)
    .FIELD(mainMenuManager_ModeSelectionPanel)
    .FIELD(mainMenuManager_GunSelectionPanel)
    .FIELD(mainMenuManager_LevelSelectionPanel)
    .FIELD(mainMenuManager_SettingPanel)
    .FIELD(mainMenuManager_ExitPanel)
    .FIELD(mainMenuManager_ShopPanel)
    .FIELD(RewardHasBeenGranted)
    .FIELD(mainMenuManager_MainMenuCoins)
    .FIELD(mainMenuManager_LevelSelectionCoins)
    .FIELD(mainMenuManager_GunSelectionCoins)
    .FIELD(mainMenuManager_Coins)
    .FIELD(mainMenuManager_Levels)
    .FIELD(mainMenuManager_InsufficentCoinsPopup)
    .FIELD(mainMenuManager_SelectBtn)
    .FIELD(mainMenuManager_BuyBtnWatchAd)
    .FIELD(mainMenuManager_BuyBtnWithCoins)
    .FIELD(mainMenuManager_GunPriceText)
    .FIELD(lockImg)
    .FIELD(mainMenuManager_LeftBtn)
    .FIELD(mainMenuManager_RightBtn)
    .FIELD(mainMenuManager_3dGuns)
    .FIELD(mainMenuManager_Cars)
    .FIELD(mainMenuManager_CarsPrice)
    .FIELD(mainMenuManager_SelectedCar)
    .FIELD(bike)
    .FIELD(car)
    .FIELD(showRoom)
    .FIELD(UnlockAlBikes)
    .FIELD(UnlockAlCars)
    .FIELD(AdWAitPanel)
    .FIELD(fakeLoading)
    .method("Play", &M::Play)
    .method("SelecteMode", &M::SelecteMode)
    .method("Left_Right", &M::Left_Right)
    .method("selectGun", &M::selectGun)
    .method("SelectLevel", &M::SelectLevel)
    .method("SelectGun", &M::SelectGun)
    .method("BuyGunwithCoins", &M::BuyGunwithCoins)
    .method("BuyGun", &M::BuyGun)
    .method("BuyGunRewardddd", &M::BuyGunRewardddd)
    .method("UnlockAllCars", &M::UnlockAllCars)
    .method("UnlockAllBike", &M::UnlockAllBike)
    .method("UnlockEveryThing", &M::UnlockEveryThing)
    .method("Unlockcar", &M::Unlockcar)
    .method("UnlockBike", &M::UnlockBike)
    .method("UnlockEveryThingss", &M::UnlockEveryThingss)
    .method("UnlockAllGuns", &M::UnlockAllGuns)
    .method("UnlockAllLevels", &M::UnlockAllLevels)
    .method("RemoveAds", &M::RemoveAds)
    .method("AdCoins", &M::AdCoins)
    .method("DeductCoins", &M::DeductCoins)
    .method("Shop", &M::Shop)
    .method("Setting", &M::Setting)
    .method("Exit", &M::Exit)
    .method("ReturntoMenu", &M::ReturntoMenu)
    .method("ReturntoModeSelection", &M::ReturntoModeSelection)
    .method("ReturntoGunSelection", &M::ReturntoGunSelection)
    .method("SoundOnoff", &M::SoundOnoff)
    .method("OpenUrl", &M::OpenUrl)
    .method("CloseApplication", &M::CloseApplication)
    .method("OnBuyRewarded", &M::OnBuyRewarded)
    .method("ApOpenAd", &M::ApOpenAd)
    .method("Show_Intertial_Ad", &M::Show_Intertial_Ad)
    .method("InitFakeLoading", &M::InitFakeLoading)
    .method("Applovin_Show_MREC_Ad", &M::Applovin_Show_MREC_Ad)
    .method("Hide_MREC_Ad", &M::Hide_MREC_Ad)
    .method("Applovin_Show_AppOpen_Ad", &M::Applovin_Show_AppOpen_Ad)
    .method("Applovin_Show_MainMenu_Banner_Ad", &M::Applovin_Show_MainMenu_Banner_Ad)
    .method("Applovin_Hide_MainMenu_Banner_Ad", &M::Applovin_Hide_MainMenu_Banner_Ad)
    .method("Applovin_Hide_GamePlay_Banner_Ad", &M::Applovin_Hide_GamePlay_Banner_Ad)
    .method("Applovin_Show_Intertial_Wait", &M::Applovin_Show_Intertial_Wait);

namespace {
// Inclusive index ranges within mainMenuManager_Cars for browsing in car and bike mode. The show
// room instead runs from 0 to the end of the list.
constexpr int kCarFirst = 0, kCarLast = 3, kBikeFirst = 4, kBikeLast = 7;

// An unset reference is skipped, so the handlers can name each panel without testing whether the
// scene has it.
void show(const Ref<GameObject>& o, bool visible) {
    if (o) o->SetActive(visible);
}
// For references to components such as Text: it switches the whole object that holds the
// component. A Ref<GameObject> takes the plain overload above.
template <class C>
void show(const Ref<C>& c, bool visible) {
    if (c) c->gameObject()->SetActive(visible);
}

int coins() { return Prefs().GetInt(Keys::TotalCoins); }

// Saturates, so a saved count already at the int limit stays there and does not overflow.
void countOneMoreCar() {
    Prefs().SetInt(Keys::totalCarsUnlocked,
                   saturatingAdd(Prefs().GetInt(Keys::totalCarsUnlocked), 1));
}
}  // namespace

// ---- creation and first run ------------------------------------------------------------------

void VL_MainMenuManager::Awake() {
    show(Environment, true);
    Instance = this;
    // The lambdas capture a raw this, so each listener is registered with this controller as its
    // owner. Unlockcar and UnlockBike thus run both from here and from the menu's own rewarded
    // ads.
    MenuRewards::unlockCars.AddListener(this, [this] { Unlockcar(); });
    MenuRewards::unlockBikes.AddListener(this, [this] { UnlockBike(); });
    MenuRewards::rewardGranted.AddListener(this, [this] { ShowRewardGranted(); });
    // Replaces the saved balance at each Awake in test mode. It has to come before RefreshCoins,
    // or the labels and mainMenuManager_Coins would keep the old amount.
    if (isZorvanTestMode) Prefs().SetInt(Keys::TotalCoins, 9999);
    RefreshCoins();
    // Zero stands for nothing saved yet, and level progress starts at 1.
    if (Prefs().GetInt(Keys::TotalLevelUnlocked) == 0) Prefs().SetInt(Keys::TotalLevelUnlocked, 1);
    // The marker makes this block run once per save. Without it, each return to the menu would set
    // the count of unlocked vehicles back to 1.
    if (Prefs().GetInt(Keys::ZorvanFirstTime) == 0) {
        Prefs().SetInt(Keys::ZorvanFirstTime, 1);
        Prefs().SetInt(Keys::CurrentGun(0), 1);
        Prefs().SetInt(Keys::totalCarsUnlocked, 1);
    }
    // With aMZ set both unlock deals are hidden whatever has been saved, and RefreshBuyWidgets
    // treats each vehicle as owned, though no ownership is written to Prefs.
    if (aMZ) {
        show(UnlockAlCars, false);
        show(UnlockAlBikes, false);
    } else {
        if (Prefs().GetInt(Keys::UnlockAllBikes) == 1) show(UnlockAlBikes, false);
        if (Prefs().GetInt(Keys::UnlockAllCars) == 1) show(UnlockAlCars, false);
    }
    // A scene left while paused may have set the time scale to 0. AppOpenWait counts game time, so
    // its 2 seconds would not pass until the scale is restored.
    Time::setTimeScale(1);
}

void VL_MainMenuManager::Start() {
    if (!Application::internetReachable() && Velmora_AdManager::Instance)
        Velmora_AdManager::Instance->No_Internet_Avalible();
    StartCoroutine(AppOpenWait());
    if (VL_SoundManager::instance) VL_SoundManager::instance->playMainMenuSound(1);
}

void VL_MainMenuManager::RefreshCoins() {
    // mainMenuManager_Coins is a copy of the saved balance, and BuyGunwithCoins compares prices
    // against the copy. Code that writes TotalCoins has to call this afterwards, as AdCoins and
    // DeductCoins do.
    mainMenuManager_Coins = coins();
    Debug::Log(fmt::format("Total Coins = {}", mainMenuManager_Coins));
    const std::string text = std::to_string(mainMenuManager_Coins);
    for (auto* label : {&mainMenuManager_MainMenuCoins, &mainMenuManager_LevelSelectionCoins,
                        &mainMenuManager_GunSelectionCoins})
        if (*label) (*label)->text = text;
}

void VL_MainMenuManager::Click() {
    // Stays silent when the scene has no sound manager or the manager has no click source.
    if (auto s = VL_SoundManager::instance)
        if (s->SoundManager_BtnClickSource) s->SoundManager_BtnClickSource->Play();
}

// ---- panels ------------------------------------------------------------------------------------

void VL_MainMenuManager::Play() {
    show(mainMenuManager_MainMenuPanel, false);
    show(mainMenuManager_ModeSelectionPanel, true);
    Click();
}

void VL_MainMenuManager::SelecteMode(int id) {
    show(mainMenuManager_ModeSelectionPanel, false);
    show(mainMenuManager_GunSelectionPanel, true);
    show(mainMenuManager_3dGuns, true);
    RefreshBuyWidgets();
    // One flag at most is set by each known id, and the later code tests them in the order car,
    // bike, showRoom. Any other id leaves the flags from the previous choice in place.
    if (id == 0)
        car = true, bike = false, showRoom = false;
    else if (id == 1)
        car = false, bike = true, showRoom = false;
    else if (id == 2)
        car = false, bike = false, showRoom = true;
    SetUpVehicleDisplay();
    // Has to follow SetUpVehicleDisplay, which chooses the index that the ownership test and the
    // price depend on.
    RefreshBuyWidgets();
    StartCoroutine(Applovin_Show_Intertial_Wait());
    Hide_MREC_Ad();
    Click();
}

void VL_MainMenuManager::Shop() {
    show(mainMenuManager_MainMenuPanel, false);
    show(mainMenuManager_ShopPanel, true);
    Click();
}

void VL_MainMenuManager::Setting() {
    show(mainMenuManager_MainMenuPanel, false);
    show(mainMenuManager_SettingPanel, true);
    StartCoroutine(Applovin_Show_Intertial_Wait());
    Applovin_Show_MREC_Ad();
    // The screen event is skipped when there is no ad service or it has no analytics; the panel
    // opens either way.
    if (auto ads = Velmora_AdManager::Instance)
        if (ads->QuillonAnalytics) ads->QuillonAnalytics->Setting_Screen_Event();
    Click();
}

void VL_MainMenuManager::Exit() {
    show(mainMenuManager_MainMenuPanel, false);
    show(mainMenuManager_ExitPanel, true);
    StartCoroutine(Applovin_Show_Intertial_Wait());
    Applovin_Show_MREC_Ad();
    if (auto ads = Velmora_AdManager::Instance)
        if (ads->QuillonAnalytics) ads->QuillonAnalytics->Exit_Screen_Event();
    Click();
}

void VL_MainMenuManager::ReturntoMenu() {
    show(mainMenuManager_MainMenuPanel, true);
    show(mainMenuManager_ShopPanel, false);
    show(mainMenuManager_ExitPanel, false);
    show(mainMenuManager_SettingPanel, false);
    show(mainMenuManager_ModeSelectionPanel, false);
    // Takes down the MREC ad that Setting and Exit put up, since this is the way back from both
    // panels.
    Hide_MREC_Ad();
    Click();
}

void VL_MainMenuManager::ReturntoModeSelection() {
    show(mainMenuManager_GunSelectionPanel, false);
    // The flag still holds the choice made in SelecteMode: leaving after id 2 leads to the main
    // menu, after id 0 or 1 to the mode panel.
    if (showRoom)
        show(mainMenuManager_MainMenuPanel, true);
    else
        show(mainMenuManager_ModeSelectionPanel, true);
    show(mainMenuManager_3dGuns, false);
    mainMenuManager_SelectedCar = 0;
    Click();
}

void VL_MainMenuManager::ReturntoGunSelection() {
    show(mainMenuManager_LevelSelectionPanel, false);
    show(mainMenuManager_GunSelectionPanel, true);
    show(mainMenuManager_3dGuns, true);
    Click();
}

// ---- the vehicle display -------------------------------------------------------------------

void VL_MainMenuManager::SetUpVehicleDisplay() {
    // Vehicles 0 and 9 are owned from the start; the first run already granted 0, so either
    // one missing grants both.
    if (Prefs().GetInt(Keys::CurrentGun(0)) == 0 || Prefs().GetInt(Keys::CurrentGun(9)) == 0) {
        Prefs().SetInt(Keys::CurrentGun(0), 1);
        Prefs().SetInt(Keys::CurrentGun(9), 1);
    }
    // Hides the whole list first, so a vehicle left on display by an earlier mode does not stand
    // beside the new one.
    for (auto& c : mainMenuManager_Cars) show(c, false);
    // Becomes -1 for an empty list, and the range test in showEntry then shows nothing.
    const int last = int(mainMenuManager_Cars.size()) - 1;
    auto showEntry = [&](int i) {
        if (i >= 0 && i <= last) show(mainMenuManager_Cars[size_t(i)], true);
    };
    if (car || bike) {
        // Car and bike mode open at the first index of their range, 0 or 4, so the arrows can be
        // set directly: nothing to the left, more to the right.
        mainMenuManager_SelectedCar = car ? kCarFirst : kBikeFirst;
        showEntry(mainMenuManager_SelectedCar);
        show(mainMenuManager_LeftBtn, false);
        show(mainMenuManager_RightBtn, true);
    } else if (showRoom) {
        // The show room opens on the vehicle saved by selectGun or SelectGun. A saved index beyond
        // the list shows no vehicle, because showEntry checks it.
        mainMenuManager_SelectedCar = Prefs().GetInt(Keys::SelectedGun, 0);
        showEntry(mainMenuManager_SelectedCar);
        show(mainMenuManager_LeftBtn, mainMenuManager_SelectedCar != 0);
        show(mainMenuManager_RightBtn, mainMenuManager_SelectedCar != last);
    }
}

void VL_MainMenuManager::Update() {
    GameObject* panel = mainMenuManager_GunSelectionPanel.get();
    // The arrow keys act just while the selection panel is visible; on the other panels they leave
    // the selected index alone.
    if (!panel || !panel->activeInHierarchy()) return;
    // Through the arrow buttons, so a hidden arrow at either end browses nowhere.
    auto press = [](GameObject* arrow) {
        if (!arrow || !arrow->activeInHierarchy()) return;
        if (auto* b = arrow->GetComponent<Button>()) b->Click();
    };
    if (Input::GetKeyDown(KeyCode::RightArrow)) press(mainMenuManager_RightBtn.get());
    if (Input::GetKeyDown(KeyCode::LeftArrow)) press(mainMenuManager_LeftBtn.get());
}

void VL_MainMenuManager::Left_Right(bool right) {
    const int last = int(mainMenuManager_Cars.size()) - 1;
    int& i = mainMenuManager_SelectedCar;
    // The old vehicle is hidden before the index moves, and the arrows and buy widgets are updated
    // after it, as both read the new value. In car mode with index 2, a step right hides vehicle
    // 2, shows 3 and removes the right arrow.
    if (i >= 0 && i <= last) show(mainMenuManager_Cars[size_t(i)], false);
    // The index may come from a saved value of any size.
    i = saturatingAdd(i, right ? 1 : -1);
    if (i >= 0 && i <= last) show(mainMenuManager_Cars[size_t(i)], true);
    UpdateArrows();
    RefreshBuyWidgets();
}

void VL_MainMenuManager::UpdateArrows() {
    const int i = mainMenuManager_SelectedCar;
    const int last = int(mainMenuManager_Cars.size()) - 1;
    // At an edge only the arrow pointing outward is hidden. The other one is already visible,
    // because each range has inner indexes and passing one shows both: going 1, 2, 3 in car mode
    // leaves the left arrow on and turns the right one off at 3.
    auto edges = [&](int first, int lastOfRange) {
        if (i == first)
            show(mainMenuManager_LeftBtn, false);
        else if (i >= lastOfRange)
            show(mainMenuManager_RightBtn, false);
        else
            show(mainMenuManager_LeftBtn, true), show(mainMenuManager_RightBtn, true);
    };
    if (car) {
        edges(kCarFirst, kCarLast);
    } else if (bike) {
        edges(kBikeFirst, kBikeLast);
    } else if (showRoom) {
        // In the show room the end is the end of the list, not a fixed index: with 16 vehicles the
        // right arrow goes at 15.
        if (i == last && i != 0) {
            show(mainMenuManager_RightBtn, false);
            show(mainMenuManager_LeftBtn, true);
        } else {
            show(mainMenuManager_RightBtn, true);
            // Hidden at the first vehicle, so browsing cannot leave the list.
            show(mainMenuManager_LeftBtn, i != 0);
        }
    }
}

void VL_MainMenuManager::ShowRewardGranted() { show(RewardHasBeenGranted, true); }

void VL_MainMenuManager::RefreshBuyWidgets() {
    const int i = mainMenuManager_SelectedCar;
    // Ownership is the saved value 1 for this index. Code that grants a vehicle therefore writes
    // it first and calls this method after, or the buy widgets would stay up.
    const bool owned = aMZ || Prefs().GetInt(Keys::CurrentGun(i)) == 1;
    show(mainMenuManager_SelectBtn, owned);
    show(mainMenuManager_BuyBtnWatchAd, !owned);
    show(mainMenuManager_BuyBtnWithCoins, !owned);
    show(mainMenuManager_GunPriceText, !owned);
    show(lockImg, !owned);
    // The price is written only for an unowned vehicle with an entry in the price list; otherwise
    // the text keeps its earlier content.
    if (!owned && mainMenuManager_GunPriceText && i >= 0 &&
        size_t(i) < mainMenuManager_CarsPrice.size())
        mainMenuManager_GunPriceText->text = std::to_string(mainMenuManager_CarsPrice[size_t(i)]);
}

// ---- choosing and buying ---------------------------------------------------------------------

void VL_MainMenuManager::selectGun() {
    show(mainMenuManager_GunSelectionPanel, false);
    show(mainMenuManager_3dGuns, false);
    // Saved before SelectLevel starts the scene change, so the choice is stored by the time the
    // next scene loads.
    Prefs().SetInt(Keys::SelectedGun, mainMenuManager_SelectedCar);
    Click();
    // The show room starts level value 1; car and bike mode start 0.
    SelectLevel(showRoom ? 1 : 0);
}

void VL_MainMenuManager::SelectLevel(int lvlnum) {
    // Has to be stored before InitFakeLoading, which sets the scene change going.
    Prefs().SetInt(Keys::SelectedLevel, lvlnum);
    Click();
    InitFakeLoading("Gameplay");
}

void VL_MainMenuManager::SelectGun() {
    // Not the same as selectGun, whose name differs only in the first letter: this one saves the
    // choice and leaves the panels and the scene alone.
    Prefs().SetInt(Keys::SelectedGun, mainMenuManager_SelectedCar);
}

void VL_MainMenuManager::BuyGunwithCoins() {
    // Relies on RefreshBuyWidgets having hidden the coin button for an owned vehicle; a call for
    // one would charge and count it again.
    const int i = mainMenuManager_SelectedCar;
    const int price = i >= 0 && size_t(i) < mainMenuManager_CarsPrice.size()
                          ? mainMenuManager_CarsPrice[size_t(i)]
                          : 0;
    // A balance equal to the price is enough: 500 coins buy a vehicle at 500 and leave 0. One coin
    // less opens the popup and changes no saved value.
    if (mainMenuManager_Coins < price) {
        show(mainMenuManager_InsufficentCoinsPopup, true);
    } else {
        Prefs().SetInt(Keys::CurrentGun(i), 1);
        countOneMoreCar();
        RefreshBuyWidgets();
        DeductCoins(price);
    }
    Click();
}

void VL_MainMenuManager::GrantDisplayedVehicle(bool deductPrice) {
    // The index is read when the reward runs, not when the ad was requested, so the grant goes to
    // the vehicle on display at that moment.
    const int i = mainMenuManager_SelectedCar;
    Prefs().SetInt(Keys::CurrentGun(i), 1);
    countOneMoreCar();
    RefreshBuyWidgets();
    // BuyGun asks for the deduction and BuyGunRewardddd does not. An index without a price entry
    // deducts nothing.
    if (deductPrice && i >= 0 && size_t(i) < mainMenuManager_CarsPrice.size())
        DeductCoins(mainMenuManager_CarsPrice[size_t(i)]);
    ShowRewardGranted();
}

// The reward runs when the ad closes; the controller may be gone by then with its scene.
void VL_MainMenuManager::BuyGun() {
    Applovin_Show_Rewarded_Ad({this, [this] { GrantDisplayedVehicle(true); }});
}

void VL_MainMenuManager::BuyGunRewardddd() {
    Applovin_Show_Rewarded_Ad({this, [this] { GrantDisplayedVehicle(false); }});
}

void VL_MainMenuManager::UnlockAllCars() {
    Applovin_Show_Rewarded_Ad({this, [this] { Unlockcar(); }});
}

void VL_MainMenuManager::UnlockAllBike() {
    Applovin_Show_Rewarded_Ad({this, [this] { UnlockBike(); }});
}

void VL_MainMenuManager::UnlockEveryThing() {
    Applovin_Show_Rewarded_Ad({this, [this] { UnlockEveryThingss(); }});
}

void VL_MainMenuManager::Unlockcar() {
    for (int i = 0; i <= 9; ++i) Prefs().SetInt(Keys::CurrentGun(i), 1);
    RefreshBuyWidgets();
    show(UnlockAlCars, false);
    // Awake reads this flag to keep the deal hidden on later visits; hiding the button above lasts
    // only for this scene.
    Prefs().SetInt(Keys::UnlockAllCars, 1);
    Prefs().SetInt(Keys::totalCarsUnlocked, int(mainMenuManager_Cars.size()) - 1);
    ShowRewardGranted();
}

void VL_MainMenuManager::UnlockBike() {
    for (int i = 8; i <= 15; ++i) Prefs().SetInt(Keys::CurrentGun(i), 1);
    RefreshBuyWidgets();
    show(UnlockAlBikes, false);
    // Read back by Awake in the same way, for the bike deal.
    Prefs().SetInt(Keys::UnlockAllBikes, 1);
    ShowRewardGranted();
}

void VL_MainMenuManager::UnlockEveryThingss() {
    // The three steps save their own results and show no message, so the reward panel appears
    // once, after the last of them.
    RemoveAds();
    UnlockAllGuns();
    UnlockAllLevels();
    ShowRewardGranted();
}

void VL_MainMenuManager::UnlockAllGuns() {
    // Follows the length of the list, so a vehicle added to the scene is covered without a change
    // here.
    for (size_t i = 0; i < mainMenuManager_Cars.size(); ++i)
        Prefs().SetInt(Keys::CurrentGun(int(i)), 1);
    Prefs().SetInt(Keys::totalCarsUnlocked, int(mainMenuManager_Cars.size()) - 1);
    RefreshBuyWidgets();
}

void VL_MainMenuManager::UnlockAllLevels() {
    // Stores the number of entries in the list, so 10 levels give 10. An empty list stores 0,
    // which the next Awake raises to 1.
    Prefs().SetInt(Keys::TotalLevelUnlocked, int(mainMenuManager_Levels.size()));
}

// Stores the flag and does nothing else here; an ad already on screen is not taken down by this
// call.
void VL_MainMenuManager::RemoveAds() { Prefs().SetInt(Keys::RemoveAds, 1); }

void VL_MainMenuManager::AdCoins(int CoinsToAd) {
    // Starts from the saved balance, not from mainMenuManager_Coins, so coins saved elsewhere
    // since the last refresh are not lost. The sum stops at the int limit instead of wrapping.
    Prefs().SetInt(Keys::TotalCoins, saturatingAdd(coins(), CoinsToAd));
    RefreshCoins();
}

void VL_MainMenuManager::DeductCoins(int CoinstoDeduct) {
    Prefs().SetInt(Keys::TotalCoins, saturatingSub(coins(), CoinstoDeduct));
    RefreshCoins();
}

// ---- settings, links, quitting -------------------------------------------------------------

void VL_MainMenuManager::SoundOnoff(Slider* slider) {
    // The slider's value is passed on unscaled as the listener volume; a null slider leaves the
    // volume as it is.
    if (slider) AudioListener::setVolume(slider->value());
}

void VL_MainMenuManager::OpenUrl(std::string Link) { Application::OpenURL(Link); }
void VL_MainMenuManager::CloseApplication() { Application::Quit(); }
void VL_MainMenuManager::OnBuyRewarded() { Click(); }
// Goes through the 2 second wait, whereas Applovin_Show_AppOpen_Ad makes the request at once.
void VL_MainMenuManager::ApOpenAd() { StartCoroutine(AppOpenWait()); }
void VL_MainMenuManager::Show_Intertial_Ad() { StartCoroutine(Applovin_Show_Intertial_Wait()); }

void VL_MainMenuManager::InitFakeLoading(std::string sceneName) {
    // Without a cover object no scene is loaded, because the load is part of the cover's own
    // sequence. With one, "Gameplay" is loaded after FakeLoading's 5 seconds of real time.
    if (!fakeLoading) return;
    fakeLoading->SetActive(true);
    auto* cover = fakeLoading->GetComponent<FakeLoading>();
    // Started on this controller, so hiding the cover does not stop it.
    if (cover) StartCoroutine(cover->LoadScene(std::move(sceneName)));
}

// ---- ads
// -----------------------------------------------------------------------------------------

void VL_MainMenuManager::Applovin_Show_Rewarded_Ad(Callback<> action) {
    ad_wrappers::Applovin_Show_Rewarded_Ad(std::move(action));
}
// These forwards exist as members so that they can be registered above as methods of the menu; the
// shared versions are free functions.
void VL_MainMenuManager::Applovin_Show_MREC_Ad() { ad_wrappers::Applovin_Show_MREC_Ad(); }
void VL_MainMenuManager::Hide_MREC_Ad() { ad_wrappers::Hide_MREC_Ad(); }
void VL_MainMenuManager::Applovin_Show_AppOpen_Ad() { ad_wrappers::Applovin_Show_AppOpen_Ad(); }
void VL_MainMenuManager::Applovin_Show_MainMenu_Banner_Ad() {
    ad_wrappers::Applovin_Show_MainMenu_Banner_Ad();
}
void VL_MainMenuManager::Applovin_Hide_MainMenu_Banner_Ad() {
    ad_wrappers::Applovin_Hide_MainMenu_Banner_Ad();
}
void VL_MainMenuManager::Applovin_Hide_GamePlay_Banner_Ad() {
    ad_wrappers::Applovin_Hide_GamePlay_Banner_Ad();
}
Routine VL_MainMenuManager::Applovin_Show_Intertial_Wait() {
    // Lends the menu's own wait panel to the shared routine. The caller has to pass the result to
    // StartCoroutine, as Setting and Exit do.
    return ad_wrappers::Applovin_Show_Intertial_Wait(AdWAitPanel);
}

Routine VL_MainMenuManager::AppOpenWait() {
    // The code after the wait still uses this controller, so the routine is started on it and ends
    // with it.
    co_await WaitSeconds{2.0f};
    Applovin_Show_AppOpen_Ad();
}

}  // namespace gearloft
