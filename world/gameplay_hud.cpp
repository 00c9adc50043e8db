/*
 * Runs the open-world HUD: trigger entries open an offer and halt the player's vehicle, and the
 * panel's buttons then close it or start what was offered. Paid offers pass an Enter method to
 * BuyWithCoins or BuyWithAd, which act on its result. Coins live in the preferences and are read
 * again for each use. Which vehicle the player is in belongs to Gamemanager, so a change of ride
 * must keep its isPlayerInCar and isPlayerInBike flags in step with the objects shown. A vehicle
 * is halted by run status for a car and by drag for a bike, and whatever ends the halt must use
 * the same means.
 */
#include "world/gameplay_hud.h"

#include <algorithm>

#include "ads/ad_service.h"
#include "ads/ad_wrappers.h"
#include "ads/hud_rewards.h"
#include "ads/shield.h"
#include "platform/core/random.h"
#include "platform/core/reflection.h"
#include "platform/core/saturating.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/store/settings_store.h"
#include "platform/vehicles/bike_controller.h"
#include "platform/vehicles/vehicle_controller.h"
#include "shell/loading.h"
#include "shell/progress_keys.h"
#include "shell/sound.h"
#include "view/cameras/gameplay_cameras.h"
#include "view/countdown_timer.h"
#include "world/bike_spots.h"
#include "world/gameplay_manager.h"
#include "world/locked_wall.h"
#include "world/player_car.h"
#include "world/test_drive.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using namespace gearloft::world;
using H = UiManager_Game;

REGISTER(OpenWorldCarSlider);

// Awake finds button handlers in this table by their string, so a method renamed here must be
// renamed there too.
REGISTER(UiManager_Game)
    .base<GameplayAdWrappers>()
    .instance(&H::instance)
    .FIELD(gameManager)
    .FIELD(pnl_dummyCar)
    .FIELD(pnl_heliCopter)
    .FIELD(pnl_bikeRide)
    .FIELD(pnl_stunt)
    .FIELD(pnl_dragRace)
    .FIELD(pnl_wallUnlock)
    .FIELD(pnl_pause)
    .FIELD(pnl_carsSlider)
    .FIELD(pnl_stuntComplete)
    .FIELD(pnl_stuntFail)
    .FIELD(pnl_timer)
    .FIELD(pnl_dragRaceFinish)
    .FIELD(pnl_dragRaceFail)
    .FIELD(pnl_123)
    .FIELD(pnl_firstTime)
    .FIELD(fade_kivex)
    .FIELD(RewardHasBeenGranted)
    .FIELD(fakeLoading)
    .FIELD(btn_dummyCarRewarded)
    .FIELD(btn_dummyCarCoins)
    .FIELD(btn_dummyCarCancel)
    .FIELD(btn_wallUnlockRewarded)
    .FIELD(btn_wallUnlockCancel)
    .FIELD(btn_bikeRideRewarded)
    .FIELD(btn_bikeRideCoins)
    .FIELD(btn_bikeRideCancel)
    .FIELD(btn_bikeRideGetOut)
    .FIELD(btn_sitOut)
    .FIELD(btn_pause)
    .FIELD(btn_jump)
    .FIELD(testDriveAcmountInCoins)
    .FIELD(txt_coins)
    .FIELD(txt_areaDiscription)
    .FIELD(txt_adsCounter)
    .FIELD(aud_btn)
    .FIELD(aud_carEnter)
    .FIELD(aud_bg)
    .FIELD(ary_carEnterClips)
    .FIELD(sliderHandler)
    .method("GetPlayerCoins", &H::GetPlayerCoins)
    .method("AddPlayerCoins", &H::AddPlayerCoins)
    .method("DeductPlayerCoins", &H::DeductPlayerCoins)
    .method("SetPlayerCoins", &H::SetPlayerCoins)
    .method("UpdateCoins", &H::UpdateCoins)
    .method("PlayButtonSound", &H::PlayButtonSound)
    .method("PlayRandomEnterSound", &H::PlayRandomEnterSound)
    .method("InitFakeLoading", &H::InitFakeLoading)
    .method("OnTestDrivePanelTrigger", &H::OnTestDrivePanelTrigger)
    .method("OnTestDriveHelicopterTrigger", &H::OnTestDriveHelicopterTrigger)
    .method("OnTestDriveBikePanelTrigger", &H::OnTestDriveBikePanelTrigger)
    .method("OnBikeRideTrigger", &H::OnBikeRideTrigger)
    .method("OnTriggerStuntPoint", &H::OnTriggerStuntPoint)
    .method("OnTriggerDragRacePoint", &H::OnTriggerDragRacePoint)
    .method("OnWallUnlockTrigger", &H::OnWallUnlockTrigger)
    .method("OnCancelDummyPanel", &H::OnCancelDummyPanel)
    .method("OnCancelDummyPanelHeli", &H::OnCancelDummyPanelHeli)
    .method("OnCancelDragRacePanel", &H::OnCancelDragRacePanel)
    .method("OnCancel", &H::OnCancel)
    .method("OnStuntNo", &H::OnStuntNo)
    .method("OnStuntYes", &H::OnStuntYes)
    .method("OnWallUnlockYes", &H::OnWallUnlockYes)
    .method("OnWallUnlockCancel", &H::OnWallUnlockCancel)
    .method("OnDummyPanelCoins", &H::OnDummyPanelCoins)
    .method("OnDummyPanelRewarded", &H::OnDummyPanelRewarded)
    .method("OnDummyPanelRewarded2x", &H::OnDummyPanelRewarded2x)
    .method("OnEndRide", &H::OnEndRide)
    .method("OnBikeCoinsBuy", &H::OnBikeCoinsBuy)
    .method("OnBikeRideRewarded", &H::OnBikeRideRewarded)
    .method("OnCancelBikeRide", &H::OnCancelBikeRide)
    .method("RideOutBike", &H::RideOutBike)
    .method("OnPause", &H::OnPause)
    .method("OnResume", &H::OnResume)
    .method("OnHome", &H::OnHome)
    .method("OnRestart", &H::OnRestart)
    .method("JumpFix", &H::JumpFix)
    .method("JumpCoolDown", &H::JumpCoolDown);

REGISTER(UIGameController).instance(&UIGameController::runtime);

namespace {
// In coins, taken once EnterBike has succeeded. The test drive's price is a registered field
// instead.
constexpr int kBikeRidePrice = 5000;
constexpr float kStuntSeconds = 60;
constexpr float kStuntCarMass = 200;
// How long the car stays held at a stunt's start, after OnStuntYes has made it kinematic for the
// move.
constexpr float kStuntReleaseSeconds = 0.5f;
// Added along the world's axes, not turned with the seat: a seat at (10, 1, 5) puts the player at
// (13, 1, 5) whichever way the bike faces.
const Vector3 kBesideBike{3, 0, 0};

// The rewarded buttons go to the ad service directly; the reward runs when the ad closes,
// by which time the HUD may be gone with its scene, so it is tied to the HUD.
template <class Reward>
void ShowRewardedFor(UiManager_Game* hud, Reward reward) {
    // With no ad service nothing is shown and the reward does not run, so the button has no effect
    // beyond its click sound.
    if (auto* ads = Velmora_AdManager::Instance.get())
        ads->Applovin_Show_Rewarded_Ad({hud, [hud, reward] { reward(*hud); }});
}

Timer_Kivex* stuntTimer(const Ref<GameObject>& panel) { return findOn<Timer_Kivex>(panel); }
}  // namespace

// ---- creation and first run -------------------------------------------------------------------

void UiManager_Game::Awake() {
    // A HUD that wakes while another holds the instance leaves it there.
    if (!instance) instance = this;

    // Wired as a scene would, so scripts can press them; a button the scene already wired to
    // its handler is left alone, or a tap would run it twice.
    auto wire = [this](const Ref<Button>& button, const char* handler) {
        // A name missing from the registration gives null here, and the button stays unwired with
        // no message.
        const MethodInfo* m = type() ? type()->method(handler) : nullptr;
        if (!button || !m) return;
        for (const PersistentCall& call : button->onClick.persistent)
            if (call.method == m && call.target.get() == this) return;
        // Added to the same list that was just searched, so running the wiring twice adds nothing
        // the second time.
        button->onClick.persistent.push_back({this, m, false, {}});
    };
    wire(btn_dummyCarCancel, "OnCancelDummyPanel");
    wire(btn_dummyCarCoins, "OnDummyPanelCoins");
    wire(btn_dummyCarRewarded, "OnDummyPanelRewarded");
    wire(btn_wallUnlockRewarded, "OnWallUnlockYes");
    wire(btn_wallUnlockCancel, "OnWallUnlockCancel");
    wire(btn_bikeRideCoins, "OnBikeCoinsBuy");
    wire(btn_bikeRideRewarded, "OnBikeRideRewarded");
    wire(btn_bikeRideCancel, "OnCancelBikeRide");
    wire(btn_bikeRideGetOut, "RideOutBike");

    // The seams the rest of the game calls the HUD through; each listener ends with this HUD.
    Timer_Kivex::showStuntFailPanel.AddListener(this, [this] { show(pnl_stuntFail, true); });
    // The two-ad offer gets no button in the wiring above; this event is its way in from outside
    // the HUD.
    GameplayHudLink::OnDummyPanelRewarded2x.AddListener(this, [this] { OnDummyPanelRewarded2x(); });
    GameplayHudLink::hideDummyCarPanel.AddListener(this, [this] { show(pnl_dummyCar, false); });
    VL_SoundManager::vfxClick.AddListener(this, [this] { PlayButtonSound(); });
}

void UiManager_Game::Start() {
    // Handlers that run before this line still work, because gm() falls back to the manager's own
    // instance.
    gameManager = Gamemanager::instance;
    UpdateCoins();
    Hide_MREC_Ad();
    Applovin_Hide_MainMenu_Banner_Ad();
    Applovin_Show_GamePlay_Banner_Ad();
}

// The field when it is set, else the current instance. Both can be empty, so callers test the
// result before using it.
Gamemanager* UiManager_Game::gm() const {
    return gameManager ? gameManager.get() : Gamemanager::instance.get();
}

// ---- coins and sounds ---------------------------------------------------------------------------

int UiManager_Game::GetPlayerCoins() { return Prefs().GetInt(Keys::TotalCoins); }

void UiManager_Game::AddPlayerCoins(int amount) {
    // The sum stops at the integer limit instead of wrapping to a negative balance: 2147483600
    // coins plus 150 gives 2147483647.
    Prefs().SetInt(Keys::TotalCoins, saturatingAdd(GetPlayerCoins(), amount));
    UpdateCoins();
}

// Whether the balance covers the amount is not checked here; BuyWithCoins compares the two before
// it calls this.
void UiManager_Game::DeductPlayerCoins(int amount) {
    Prefs().SetInt(Keys::TotalCoins, saturatingSub(GetPlayerCoins(), amount));
    UpdateCoins();
}

// The label keeps the old total until UpdateCoins runs, which AddPlayerCoins and DeductPlayerCoins
// call themselves.
void UiManager_Game::SetPlayerCoins(int amount) { Prefs().SetInt(Keys::TotalCoins, amount); }

void UiManager_Game::UpdateCoins() {
    if (txt_coins) txt_coins->text = std::to_string(GetPlayerCoins());
}

void UiManager_Game::PlayButtonSound() {
    if (aud_btn) aud_btn->Play();
}

void UiManager_Game::PlayRandomEnterSound() {
    // An enter clip still playing is left to finish, so quick changes of vehicle do not cut it
    // off.
    if (aud_carEnter && aud_carEnter->isPlaying()) return;
    // The background sound goes off even when there is no clip to play, and this method does not
    // bring it back.
    show(aud_bg, false);
    show(aud_carEnter, true);
    if (!aud_carEnter || ary_carEnterClips.empty()) return;
    // Relies on Range leaving out its upper bound: three clips must give an index of 0, 1 or 2.
    aud_carEnter->clip = ary_carEnterClips[size_t(Random::Range(0, int(ary_carEnterClips.size())))];
    aud_carEnter->Play();
}

void UiManager_Game::InitFakeLoading(std::string sceneName) {
    if (!fakeLoading) return;
    // Shown before the component is looked up, so a cover without a FakeLoading still appears but
    // starts no routine.
    fakeLoading->SetActive(true);
    // Started on the HUD, so hiding the cover does not stop it.
    if (auto* cover = fakeLoading->GetComponent<FakeLoading>())
        StartCoroutine(cover->LoadScene(std::move(sceneName)));
}

// ---- trigger entries
// ------------------------------------------------------------------------------

void UiManager_Game::SetBikeDrag(float drag) {
    // Drag is how the HUD holds a bike: 100 pins it in place and 0 lets it roll. With no manager
    // or no body nothing changes.
    if (Gamemanager* g = gm())
        if (auto* rb = bodyOf(g->currentBike.get())) rb->setDrag(drag);
}

// The halt does not depend on showPanel, which lets a bike be stopped at a drag-race point without
// an offer. The car flag is tested first, so with both flags set it is the car that halts; on foot
// neither is touched.
void UiManager_Game::OpenPanel(const Ref<GameObject>& panel, bool showPanel) {
    Gamemanager* g = gm();
    if (!g) return;
    if (showPanel) show(panel, true);
    if (g->isPlayerInCar)
        g->SetCarRunnigStatus(RunnigStatus::Stop);
    else if (g->isPlayerInBike)
        SetBikeDrag(100);
}

void UiManager_Game::OnTestDrivePanelTrigger() { OpenPanel(pnl_dummyCar); }
void UiManager_Game::OnTestDriveHelicopterTrigger() { OpenPanel(pnl_heliCopter); }
void UiManager_Game::OnTestDriveBikePanelTrigger() { OpenPanel(pnl_bikeRide); }
void UiManager_Game::OnTriggerStuntPoint() { OpenPanel(pnl_stunt); }

// Only a car is offered a race; a bike is still halted.
void UiManager_Game::OnTriggerDragRacePoint() {
    Gamemanager* g = gm();
    OpenPanel(pnl_dragRace, g && g->isPlayerInCar);
}

// OnTestDriveBikePanelTrigger opens the same panel through OpenPanel, which also pins a ridden
// bike; here the bike's drag is left alone.
void UiManager_Game::OnBikeRideTrigger() {
    Gamemanager* g = gm();
    if (!g) return;
    show(pnl_bikeRide, true);
    if (g->isPlayerInCar) g->SetCarRunnigStatus(RunnigStatus::Stop);
}

void UiManager_Game::OnWallUnlockTrigger() {
    Gamemanager* g = gm();
    if (!g) return;
    show(pnl_wallUnlock, true);
    g->SetCarRunnigStatus(RunnigStatus::Stop);
}

// ---- closing a panel
// ------------------------------------------------------------------------------

void UiManager_Game::ClosePanel(const Ref<GameObject>& panel) {
    PlayButtonSound();
    show(panel, false);
}

// The release pairs with the Stop sent by OpenPanel; without it the car would stay halted after
// the panel has closed.
void UiManager_Game::OnCancelDummyPanel() {
    ClosePanel(pnl_dummyCar);
    if (Gamemanager* g = gm(); g && g->isPlayerInCar) g->SetCarRunnigStatus(RunnigStatus::CanGoNow);
}

void UiManager_Game::OnCancelDummyPanelHeli() {
    ClosePanel(pnl_heliCopter);
    if (Gamemanager* g = gm(); g && g->isPlayerInCar) g->SetCarRunnigStatus(RunnigStatus::CanGoNow);
}

void UiManager_Game::OnCancelDragRacePanel() {
    ClosePanel(pnl_dragRace);
    if (Gamemanager* g = gm(); g && g->isPlayerInCar) g->SetCarRunnigStatus(RunnigStatus::CanGoNow);
}

// Undoes either halt OpenPanel can have applied: the Stop on a car, or the drag of 100 on a bike.
void UiManager_Game::OnCancel() {
    ClosePanel(pnl_stunt);
    Gamemanager* g = gm();
    if (!g) return;
    if (g->isPlayerInCar)
        g->SetCarRunnigStatus(RunnigStatus::CanGoNow);
    else if (g->isPlayerInBike)
        SetBikeDrag(0);
}

void UiManager_Game::OnStuntNo() {
    ClosePanel(pnl_stunt);
    Gamemanager* g = gm();
    if (!g) return;
    if (g->isPlayerInCar)
        g->SetCarRunnigStatus(RunnigStatus::Stop);
    else if (g->isPlayerInBike)
        SetBikeDrag(100);
}

// Only a car being driven goes again: a car the player left would start up and take the
// player's input on foot or on the bike.
void UiManager_Game::OnWallUnlockCancel() {
    ClosePanel(pnl_wallUnlock);
    if (Gamemanager* g = gm(); g && g->isPlayerInCar) g->SetCarRunnigStatus(RunnigStatus::CanGoNow);
}

void UiManager_Game::OnCancelBikeRide() {
    ClosePanel(pnl_bikeRide);
    Gamemanager* g = gm();
    if (!g) return;
    if (g->currentCar && g->isPlayerInCar) g->SetCarRunnigStatus(RunnigStatus::CanGoNow);
    g->isPlayerInBike = false;
    show(g->DummyBikesPack, true);
}

// ---- test drive
// -------------------------------------------------------------------------------------

bool UiManager_Game::EnterTestDrive() {
    // The lookups that can fail come before the first change. A false result therefore means the
    // player's present ride is untouched, which is what BuyWithCoins relies on when it takes no
    // coins.
    Gamemanager* g = gm();
    if (!g || !g->dummyCarHandler) return false;
    VL_DummyCar_Handler& spot = *g->dummyCarHandler;
    const int d = spot.dummyindex;
    GameObject* car = g->playerCar(d);
    if (!car) return false;

    PlayRandomEnterSound();
    // Hidden before currentCar is reassigned, because that field is the handle on the car being
    // left.
    show(g->currentCar, false);
    car->SetActive(false);
    g->currentCar = car;
    // With isCallBack set on the slider the car is not moved to the spot, and the spot is not
    // attached to it.
    if (!(sliderHandler && sliderHandler->isCallBack)) {
        // The spot rides along on the car until the player leaves it.
        spot.gameObject()->SetActive(false);
        // The car must take the spot's place before the spot becomes its child; parented first,
        // the spot would be carried off by the car's own move.
        placeAt(car, spot.gameObject());
        spot.transform()->SetParent(car->transform());
    }
    g->seatPlayerIn(car, d);
    show(pnl_dummyCar, false);
    spot.gameObject()->SetActive(false);
    show(g->DummyCarsPack, false);
    show(g->DummyBikesPack, false);
    g->SetCarRunnigStatus(RunnigStatus::CanGoNow);
    if (auto* pc = car->GetComponent<VL_Player_Car>()) show(pc->Player_Car_Sit_Pos, false);
    show(btn_sitOut, true);
    g->isPlayerInCar = true;
    if (auto* t = g->testDrives()) t->CancelResetCar();
    show(pnl_carsSlider, false);
    return true;
}

// Paid only once the ride has started: a missing spot or car takes no coins.
void UiManager_Game::BuyWithCoins(int price, bool (UiManager_Game::*enter)()) {
    PlayButtonSound();
    // A balance equal to the price is enough: 5000 coins buy the 5000-coin bike ride and leave 0,
    // while 4999 give just the click sound.
    if (GetPlayerCoins() < price) return;
    if ((this->*enter)()) DeductPlayerCoins(price);
}

void UiManager_Game::BuyWithAd(bool (UiManager_Game::*enter)()) {
    PlayButtonSound();
    // The Enter method runs when the reward does, not at the tap, so it checks the spot and
    // vehicle as they are by then. The notice waits for its success.
    ShowRewardedFor(this, [enter](UiManager_Game& h) {
        if ((h.*enter)()) show(h.RewardHasBeenGranted, true);
    });
}

void UiManager_Game::OnDummyPanelCoins() {
    BuyWithCoins(testDriveAcmountInCoins, &H::EnterTestDrive);
}
void UiManager_Game::OnDummyPanelRewarded() { BuyWithAd(&H::EnterTestDrive); }

// The two-ad offer: the test car becomes the player's own.
void UiManager_Game::OnDummyPanelRewarded2x() {
    Gamemanager* g = gm();
    if (!g || !g->dummyCarHandler) return;
    // Read before the entry, so the key saved below belongs to the spot that was accepted,
    // whatever the entry changes.
    const int d = g->dummyCarHandler->dummyindex;
    // Ownership is saved once the entry has worked: for index 2, the value 1 goes under
    // Keys::CurrentGun(2). The coin and single-ad entries save no ownership.
    if (EnterTestDrive()) Prefs().SetInt(Keys::CurrentGun(d), 1);
}

void UiManager_Game::OnEndRide() {
    PlayButtonSound();
    Gamemanager* g = gm();
    if (!g) return;
    // The player's own car is found before the test car is hidden; if it is missing, the ride
    // simply goes on.
    GameObject* own = g->playerCar(g->previousCar);
    if (!own) return;
    if (g->currentCar) {
        if (auto* pc = g->currentCar->GetComponent<VL_Player_Car>())
            show(pc->Player_Car_Driver, false);
        g->currentCar->SetActive(false);
    }
    // The car, its controller and its id change together, since the control, navigation and
    // ownership steps below depend on them agreeing.
    g->currentCar = own;
    g->currentV3Controller = own->GetComponent<VehicleController>();
    g->CurrentPlayerCarId = g->previousCar;
    own->SetActive(true);
    if (g->currentV3Controller) g->currentV3Controller->AllowControl();
    if (auto* pc = own->GetComponent<VL_Player_Car>()) show(pc->Player_Car_Sit_Pos, false);
    g->UpdateHudNavigation(own, g->car_cam.get());
    show(g->DummyCarsPack, true);
    g->SetCarRunnigStatus(RunnigStatus::CanGoNow);
    // CurrentPlayerCarId was set back to previousCar above, so this asks about the car returned
    // to, not the one just tested.
    if (Gamemanager::owned(g->CurrentPlayerCarId)) g->GameManger_Active_GetInBtn();
}

// ---- bike ride
// --------------------------------------------------------------------------------------

bool UiManager_Game::EnterBike() {
    // As in EnterTestDrive, a failed lookup returns before anything changes, so no coins are taken
    // for a missing spot or bike.
    Gamemanager* g = gm();
    if (!g || !g->currentBikeHandler) return false;
    VL_BikeHandler& spot = *g->currentBikeHandler;
    GameObject* bike = g->playerBike(spot.dummyIndex);
    if (!bike) return false;

    PlayRandomEnterSound();
    g->SetCurrentControllerUiStatus(ControllerUiState::Bike);
    if (g->isPlayerInCar) {
        // Left set, this flag would make OpenPanel halt the hidden car instead of the bike, since
        // it tests for a car first.
        g->isPlayerInCar = false;
        show(g->currentCar, false);
    }
    show(pnl_bikeRide, false);
    spot.gameObject()->SetActive(false);
    // The bike takes its pose from the spot's parent; a spot without one leaves the bike where it
    // last stood.
    if (Transform* stand = spot.transform()->parent()) {
        bike->transform()->setLocalPosition(stand->position());
        bike->transform()->setLocalRotation(stand->rotation());
    }
    bike->SetActive(true);
    g->currentBike = bike;
    auto* controller = findOn<BikeController>(bike);
    GameplayCameras* cams = g->cameras();
    // The role is given this bike's camera before it is activated; the other way round, the camera
    // of the bike ridden before could come up. A bike without a controller supplies null.
    cams->add(CameraRole::Bike, controller ? controller->bikeCamera.get() : nullptr);
    cams->activate(CameraRole::Bike);
    show(g->gameManager_Player, false);
    g->UpdateHudNavigation(bike, cams->camera(CameraRole::Bike));
    show(btn_bikeRideGetOut, true);
    show(btn_sitOut, false);
    show(g->DummyCarsPack, false);
    show(g->DummyBikesPack, false);
    g->isPlayerInBike = true;
    // Acts on currentBike, so it must follow the assignment above. It lifts the drag of 100 that
    // RideOutBike leaves on a parked bike.
    SetBikeDrag(0);
    if (controller) controller->ControlOn();
    // The rider figure replaces the seat point while the bike is ridden; RideOutBike swaps them
    // back.
    if (auto* parts = bike->GetComponent<PlayerBike>()) {
        show(parts->rider, true);
        show(parts->seatPoint, false);
    }
    // RideOutBike makes the counterpart call, CallInvokeForBike, when the rider gets off.
    if (auto* t = g->testDrives()) t->CancelResetBike();
    return true;
}

void UiManager_Game::OnBikeCoinsBuy() { BuyWithCoins(kBikeRidePrice, &H::EnterBike); }
void UiManager_Game::OnBikeRideRewarded() { BuyWithAd(&H::EnterBike); }

void UiManager_Game::RideOutBike() {
    PlayButtonSound();
    Gamemanager* g = gm();
    if (!g) return;
    GameObject* bike = g->currentBike.get();
    auto* controller = findOn<BikeController>(bike);
    g->SetCurrentControllerUiStatus(ControllerUiState::GangsterPlayer);
    auto* parts = bike ? bike->GetComponent<PlayerBike>() : nullptr;
    // The player is moved before being shown, so he appears next to the bike. Without a seat point
    // he reappears where he was when he was hidden.
    if (parts && parts->seatPoint && g->gameManager_Player) {
        const Transform* seat = parts->seatPoint->transform();
        g->gameManager_Player->transform()->SetPositionAndRotation(seat->position() + kBesideBike,
                                                                   seat->rotation());
    }
    show(g->gameManager_Player, true);
    g->cameras()->activate(CameraRole::OnFoot);
    g->UpdateHudNavigation(g->gameManager_Player.get(), g->player_cam.get());
    if (parts) {
        show(parts->seatPoint, true);
        show(parts->rider, false);
    }
    // Holds the parked bike in place until EnterBike sets its drag back to 0.
    SetBikeDrag(100);
    if (controller) controller->ControlOff();
    show(btn_bikeRideGetOut, false);
    show(g->DummyCarsPack, true);
    show(g->DummyBikesPack, true);
    // With both flags clear the player counts as on foot, and OpenPanel then shows its panel
    // without halting a vehicle.
    g->isPlayerInCar = false;
    g->isPlayerInBike = false;
    if (auto* t = g->testDrives()) t->CallInvokeForBike();
}

// ---- stunt start
// --------------------------------------------------------------------------------------

void UiManager_Game::OnStuntYes() {
    PlayButtonSound();
    Gamemanager* g = gm();
    if (!g) return;
    // Courses and spawns are paired by index, so the shorter list sets the limit: 5 courses with 3
    // spawns give draws among 0, 1 and 2. With either list empty the panel stays open and nothing
    // starts.
    const int courses = int(std::min(g->stuntLevels.size(), g->stuntLevelsSpawns.size()));
    if (courses == 0) return;
    // Takes the same index that picked the spawn, so the vehicle lands on the course that is
    // shown.
    auto startCourse = [&](int a) {
        show(pnl_stunt, false);
        g->currentStuntLevel = g->stuntLevels[size_t(a)];
        show(g->currentStuntLevel, true);
    };
    auto setTimer = [&] {
        // Both branches call this before showing the timer panel, so the count begins from 60 and
        // not from what an earlier run left.
        if (auto* t = stuntTimer(pnl_timer)) t->timeLeft = kStuntSeconds;
    };
    // One start, one vehicle: with both flags set the player is in the car, as the run's end
    // decides too.
    if (g->isPlayerInCar) {
        GameObject* car = g->currentCar.get();
        if (!car) return;
        show(fade_kivex, true);
        InitFakeLoading("");
        RigidBody* rb = bodyOf(car);
        // Kinematic through the move, so that forces and leftover speed do not carry the car off
        // its spawn. It stays so until the timed release at the end of this branch.
        if (rb) rb->setIsKinematic(true);
        car->SetActive(false);
        if (rb) rb->setMass(kStuntCarMass);
        const int a = Random::Range(0, courses);
        g->SetCarPositionAndRotation_Kivex(g->stuntLevelsSpawns[size_t(a)].get());
        startCourse(a);
        // Stunt tuning, like the mass above. This method keeps no copy of the values it replaces.
        if (auto* c = car->GetComponent<VehicleController>()) {
            c->maxSpeed = 70;
            c->downForce = 50;
        }
        show(btn_sitOut, false);
        g->showNavigation(false);
        setTimer();
        car->SetActive(true);
        g->SetCarRunnigStatus(RunnigStatus::CanGoNow);
        g->cameras()->activate(CameraRole::Car);
        show(pnl_timer, true);
        // The car is active and allowed to go by now, but its body is still held; this routine
        // gets it half a second later. The bike branch frees its body at once instead.
        StartCoroutine(ReleaseAfter(car, kStuntReleaseSeconds));
    } else if (g->isPlayerInBike) {
        GameObject* bike = g->currentBike.get();
        if (!bike) return;
        show(fade_kivex, true);
        InitFakeLoading("");
        RigidBody* rb = bodyOf(bike);
        if (rb) {
            rb->setIsKinematic(true);
            // Pinned by drag as well as made kinematic; both are undone once the bike stands on
            // its spawn and is active again.
            rb->setDrag(100);
        }
        // The bike's camera is off while the bike jumps to the course, and comes back when it is
        // in place and free to move.
        g->DisableBikeCam();
        bike->SetActive(false);
        const int a = Random::Range(0, courses);
        placeAt(bike, g->stuntLevelsSpawns[size_t(a)].get());
        startCourse(a);
        show(btn_bikeRideGetOut, false);
        g->showNavigation(false);
        setTimer();
        bike->SetActive(true);
        if (rb) {
            rb->setIsKinematic(false);
            rb->setDrag(0);
        }
        g->EnableBikeCam();
        show(pnl_timer, true);
    }
}

// ---- locked wall
// ---------------------------------------------------------------------------------------

void UiManager_Game::OnWallUnlockYes() {
    PlayButtonSound();
    ShowRewardedFor(this, [](UiManager_Game& h) {
        Gamemanager* g = h.gm();
        if (!g) return;
        // The wall is read when the reward runs, not at the tap. If there is none by then, nothing
        // is saved, but the car is still released and the panel closed, so the player is not left
        // stuck.
        if (auto wall = g->currentLoackedWallHandler) {
            // Hiding the wall affects just this scene; the value 1 saved under its number is what
            // outlasts it.
            Prefs().SetInt(Keys::wall(wall->wallNumber), 1);
            wall->gameObject()->SetActive(false);
        }
        if (g->isPlayerInCar) g->SetCarRunnigStatus(RunnigStatus::CanGoNow);
        show(h.pnl_wallUnlock, false);
        show(h.RewardHasBeenGranted, true);
    });
}

// ---- pause and leaving
// -----------------------------------------------------------------------------------

void UiManager_Game::OnPause() {
    Gamemanager* g = gm();
    if (g && shown(g->gameManager_Player_Car_UI)) {
        // There and back stops the car.
        if (auto* rb = bodyOf(g->currentCar.get())) {
            rb->setIsKinematic(true);
            rb->setIsKinematic(false);
        }
        // The pair ends with the car's controls shown as before, so its whole effect lies in
        // switching them off and on.
        show(g->gameManager_Player_Car_UI, false);
        show(g->gameManager_Player_Car_UI, true);
    }
    // The game is frozen and the panel shown before any ad call, so an ad failure cannot keep the
    // pause from taking hold.
    Time::setTimeScale(0);
    PlayButtonSound();
    show(pnl_pause, true);
    // One shield: a failing call skips the ones after it.
    Shielded([] {
        auto& ads = ad_wrappers::service();
        ads.Applovin_Hide_GamePlay_Banner_Ad();
        ads.Applovin_Show_MainMenu_Banner_Ad();
        ads.Applovin_Show_Intertial_Ad();
        ads.Applovin_Show_MREC_Ad();
    });
}

void UiManager_Game::OnResume() {
    Hide_MREC_Ad();
    Applovin_Hide_MainMenu_Banner_Ad();
    Applovin_Show_GamePlay_Banner_Ad();
    // Goes back to a fixed 1, not to the scale in force before OnPause, so a slowed game would
    // resume at full speed.
    Time::setTimeScale(1);
    PlayButtonSound();
    show(pnl_pause, false);
}

void UiManager_Game::OnHome() {
    PlayButtonSound();
    InitFakeLoading("MainMenu");
    Hide_MREC_Ad();
    // The ads change to suit the scene being loaded: menu banner on and gameplay banner off here,
    // the reverse in OnRestart.
    Applovin_Show_MainMenu_Banner_Ad();
    Applovin_Hide_GamePlay_Banner_Ad();
}

void UiManager_Game::OnRestart() {
    PlayButtonSound();
    InitFakeLoading("Gameplay");
    Hide_MREC_Ad();
    Applovin_Hide_MainMenu_Banner_Ad();
    Applovin_Show_GamePlay_Banner_Ad();
}

// ---- jump
// -------------------------------------------------------------------------------------------------

void UiManager_Game::JumpFix() { StartCoroutine(JumpCoolDown()); }

// Run on the HUD, as the button it hides could not run it.
Routine UiManager_Game::JumpCoolDown() {
    // While hidden the button cannot be tapped, so taps do not start a second cooldown during the
    // two-second wait.
    show(btn_jump, false);
    co_await WaitSeconds{2.0f};
    show(btn_jump, true);
}

}  // namespace gearloft
