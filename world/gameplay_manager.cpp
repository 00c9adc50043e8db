/*
 * Moves the player between walking, driving and flying by switching the control set, the active
 * camera, the on-foot figure and the navigation overlay together. CurrentPlayerCarId picks a car
 * from the list and currentCar holds the one in use, which the stop and go, the stunt return and
 * the get-out path act on. Awake comes first: it sizes the ride flags and registers the cameras
 * that later switches activate by role. Both stunt endings share one return helper and choose the
 * vehicle by isPlayerInCar, then isPlayerInBike. Waits, such as the one before a drag race, run as
 * routines, so the calls that start them do not block.
 */
#include "world/gameplay_manager.h"

#include <fmt/format.h>

#include "ads/ad_service.h"
#include "ads/ad_wrappers.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/services/services.h"
#include "platform/store/settings_store.h"
#include "platform/vehicles/bike_controller.h"
#include "platform/vehicles/helicopter_controller.h"
#include "platform/vehicles/navigation_overlay.h"
#include "platform/vehicles/vehicle_controller.h"
#include "shell/progress_keys.h"
#include "view/cameras/chase_camera.h"
#include "view/cameras/gameplay_cameras.h"
#include "view/countdown_timer.h"
#include "world/bike_spots.h"
#include "world/cameras/smart_camera_controller.h"
#include "world/developer_option.h"
#include "world/drag_race.h"
#include "world/gameplay_hud.h"
#include "world/garage_link.h"
#include "world/locked_wall.h"
#include "world/player_car.h"
#include "world/test_drive.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using namespace gearloft::world;
using G = Gamemanager;

namespace {
// carchecks is a list of flags; the generic list reader cannot hand out a bool reference.
FieldInfo flagListField(std::string name, std::vector<bool> G::*member) {
    // The three functions receive the object as a bare pointer and cast it to Gamemanager, so this
    // field may only be registered on that class. Only the member pointer is captured, which stays
    // valid after this function returns.
    FieldInfo f;
    f.name = std::move(name);
    f.kind = "array of bool";
    f.read = [member](void* o, const json& j, LoadContext&) {
        if (!j.is_array()) fieldMismatch("array of bool", j);
        // The list is built aside and moved into the member after the loop, so the member keeps
        // its old flags until the whole array has been read.
        std::vector<bool> out;
        for (const json& e : j) {
            if (!e.is_boolean()) fieldMismatch("array of bool", j);
            out.push_back(e.get<bool>());
        }
        static_cast<G*>(o)->*member = std::move(out);
    };
    f.write = [member](const void* o, SaveContext&) {
        // Made an array explicitly: a default json value is null, so an empty flag list would
        // otherwise be written as something the reader's is_array test rejects.
        json a = json::array();
        for (bool b : static_cast<const G*>(o)->*member) a.push_back(b);
        return a;
    };
    // Vector assignment copies the elements, so the clone gets its own flags and later changes to
    // one object do not show in the other.
    f.copy = [member](void* to, const void* from, CloneContext&) {
        static_cast<G*>(to)->*member = static_cast<const G*>(from)->*member;
    };
    return f;
}
}  // namespace

REGISTER_ENUM(RunnigStatus);
REGISTER_ENUM(ControllerUiState);

REGISTER(OpenWorldGarage);

// The two status setters are overloaded, so a cast has to name the int version; the enum overloads
// in the header only forward to it. carchecks goes through flagListField, while the other fields
// use the generic macro.
REGISTER(Gamemanager)
    .base<GameplayAdWrappers>()
    .instance(&G::instance)
    .FIELD(isTestMode)
    .FIELD(isPlayerInCar)
    .FIELD(isPlayerInBike)
    .FIELD(gameManager_Player)
    .FIELD(gameManager_Player_Cam)
    .FIELD(player_cam)
    .FIELD(gameManager_Player_UI)
    .FIELD(gameManager_Player_Car_UI)
    .FIELD(gameManager_Player_Bike_UI)
    .FIELD(helicopter_UI)
    .FIELD(gameManager_Player_Car_GetInButton)
    .FIELD(gameManager_Player_Cars)
    .FIELD(CurrentPlayerCarId)
    .FIELD(previousCar)
    .FIELD(currentCar)
    .FIELD(currentV3Controller)
    .FIELD(Player_Car_Cam)
    .FIELD(car_cam)
    .field(flagListField("carchecks", &G::carchecks))
    .FIELD(carsOrignalPositions)
    .FIELD(gameManager_Player_Bikes)
    .FIELD(currentBike)
    .FIELD(currentBikeHandler)
    .FIELD(orignalhelicopter)
    .FIELD(fakehelicopter)
    .FIELD(helicopter_data)
    .FIELD(helicopter_Cam)
    .FIELD(helicopterPickupPosition)
    .FIELD(Environment)
    .FIELD(allTraffic)
    .FIELD(DummyCarsPack)
    .FIELD(DummyBikesPack)
    .FIELD(DragRacePickupsPack)
    .FIELD(stuntLevels)
    .FIELD(stuntLevelsSpawns)
    .FIELD(currentStuntLevel)
    .FIELD(stuntPickupPosition)
    .FIELD(dragRaceManager)
    .FIELD(dragRacePickupPosition)
    .FIELD(firstCutScene)
    .FIELD(naivigationMain)
    .FIELD(arrowsForFirstTime)
    .FIELD(dataToEnableAfterCutscene)
    .FIELD(pos_homePlayer)
    .FIELD(garageEnterCam)
    .FIELD(gameManger_Customization)
    .FIELD(dummyCarHandler)
    .FIELD(currentLoackedWallHandler)
    .FIELD(AdWAitPanel)
    .FIELD(insIndex)
    .method("SetCarRunnigStatus", static_cast<void (G::*)(int)>(&G::SetCarRunnigStatus))
    .method("SetCurrentControllerUiStatus",
            static_cast<void (G::*)(int)>(&G::SetCurrentControllerUiStatus))
    .method("SetCarPositionAndRotation_Kivex", &G::SetCarPositionAndRotation_Kivex)
    .method("SetBikePositionAndRotation_Kivex", &G::SetBikePositionAndRotation_Kivex)
    .method("TurnOnTraffic", &G::TurnOnTraffic)
    .method("TurnOffTraffic", &G::TurnOffTraffic)
    .method("GameManager_Get_In_Get_Out_Car", &G::GameManager_Get_In_Get_Out_Car)
    .method("GameManger_Active_GetInBtn", &G::GameManger_Active_GetInBtn)
    .method("GameManger_Deactivate_GetInBtn", &G::GameManger_Deactivate_GetInBtn)
    .method("GameManager_Start_Car", &G::GameManager_Start_Car)
    .method("GameManager_Off_Car", &G::GameManager_Off_Car)
    .method("GameManger_Switch_On_Car", &G::GameManger_Switch_On_Car)
    .method("GameManger_Switch_Off_Car", &G::GameManger_Switch_Off_Car)
    .method("OnHelicpoterEnterCoins", &G::OnHelicpoterEnterCoins)
    .method("OnHelicpoterEnterRewarded", &G::OnHelicpoterEnterRewarded)
    .method("OnExitHelicopter", &G::OnExitHelicopter)
    .method("OnGoHomePlayer", &G::OnGoHomePlayer)
    .method("OnFinishStuntLevel", &G::OnFinishStuntLevel)
    .method("OnFailStuntLevel", &G::OnFailStuntLevel)
    .method("OnDragRaceYes", &G::OnDragRaceYes)
    .method("OnWheelingDown", &G::OnWheelingDown)
    .method("OnWheelingUp", &G::OnWheelingUp)
    .method("EnableBikeCam", &G::EnableBikeCam)
    .method("DisableBikeCam", &G::DisableBikeCam)
    .method("Show_Intertial_Ad", &G::Show_Intertial_Ad)
    .method("Applovin_Show_Intertial_Wait", &G::Applovin_Show_Intertial_Wait);

namespace {
// Used both for the balance test and for the charge, so the two cannot drift apart.
constexpr int kHelicopterPrice = 1500;
constexpr int kStuntReward = 150;
// Applied to cars only; a returning bike keeps the mass it has.
constexpr float kStuntCarMass = 1350;
constexpr float kStuntReleaseSeconds = 0.3f;
// Where a finished or failed run leaves the vehicle, from the stunt point it began at.
const Vector3 kStuntReturnOffset{-6, 1.5f, 0};

// Read afresh at each call and null while there is no HUD, so every user tests the result before
// reaching a panel or the coins.
UiManager_Game* hud() { return UiManager_Game::instance.get(); }
}  // namespace

// ---- creation and first run -------------------------------------------------------------------

void Gamemanager::Awake() {
    show(Environment, true);
    instance = this;
    // resize keeps the flags already loaded and adds false for the rest: with 5 cars and 3 loaded
    // flags, entries 3 and 4 become false. A list that is too long is cut to the number of cars.
    carchecks.resize(gameManager_Player_Cars.size(), false);
    GameplayCameras* cams = GameplayCameras::on(gameObject());
    // The Camera fields name the same objects as the object fields; either one will do.
    cams->add(CameraRole::OnFoot, player_cam.get());
    if (!cams->camera(CameraRole::OnFoot))
        cams->add(CameraRole::OnFoot, gameManager_Player_Cam.get());
    cams->add(CameraRole::Car, car_cam.get());
    if (!cams->camera(CameraRole::Car)) cams->add(CameraRole::Car, Player_Car_Cam.get());
    cams->add(CameraRole::Helicopter, helicopter_Cam.get());
    cams->add(CameraRole::GarageEnter, garageEnterCam.get());
}

// Looked up on this object at each call, so callers work on the same set of roles that Awake
// filled.
GameplayCameras* Gamemanager::cameras() const { return GameplayCameras::on(gameObject()); }

void Gamemanager::Start() {
    // Waits in game time, such as the 5 s before a drag race, depend on the time scale, so the
    // world has to begin at normal speed.
    Time::setTimeScale(1);
    if (!Application::internetReachable())
        if (auto ads = Velmora_AdManager::Instance) ads->No_Internet_Avalible();
    if (Prefs().GetInt(Keys::FirstEntry) == 0) StartCoroutine(FirstVisit());
    // Started on every run of the world, next to the first-visit routine and not after it, since
    // starting that routine does not wait for its end.
    StartCoroutine(Applovin_Show_Intertial_Wait());
}

Routine Gamemanager::FirstVisit() {
    // Because the mark is written before the cut scene, a player who leaves halfway through does
    // not see it again on the next start.
    Prefs().SetInt(Keys::FirstEntry, 1);
    show(firstCutScene, true);
    show(naivigationMain, false);
    for (auto& o : dataToEnableAfterCutscene) show(o, false);
    // The cut scene hides itself when it ends.
    auto cutSceneOver = [this] { return !shown(firstCutScene); };
    // There is no time limit here: the navigation and the listed objects stay off for as long as
    // the cut scene object is shown.
    co_await WaitUntil{cutSceneOver};
    if (auto* h = hud()) show(h->fade_kivex, true);
    for (auto& o : dataToEnableAfterCutscene) show(o, true);
    show(arrowsForFirstTime, true);
    show(naivigationMain, true);
    if (auto* h = hud()) show(h->pnl_firstTime, true);
}

// Passes this manager's own wait panel to the shared routine. The start of the world, every third
// car entry, a failed stunt and Show_Intertial_Ad all go through here.
Routine Gamemanager::Applovin_Show_Intertial_Wait() {
    return ad_wrappers::Applovin_Show_Intertial_Wait(AdWAitPanel);
}

void Gamemanager::Show_Intertial_Ad() { StartCoroutine(Applovin_Show_Intertial_Wait()); }

// Developer tools, after every update, in a developer's build only.
void Gamemanager::LateUpdate() {
    // Both switches must be on, so setting isTestMode alone does not open these keys.
    if (!DeveloperOption::enabled || !isTestMode) return;
    if (Input::GetKey(KeyCode::N))
        Debug::Log("car name is = " + (currentCar ? currentCar->name : std::string()));
    if (Input::GetKey(KeyCode::C))
        if (auto* h = hud()) h->AddPlayerCoins(999999);
}

// ---- look-ups -----------------------------------------------------------------------------------

NavigationOverlay* Gamemanager::navigation() const {
    // The overlay is searched for at each call. The helpers below test the result, so in a world
    // without an overlay they do nothing.
    return findOn<NavigationOverlay>(naivigationMain);
}
void Gamemanager::showNavigation(bool visible) const {
    if (auto* nav = navigation()) visible ? nav->Show() : nav->Hide();
}
void Gamemanager::setNavigationCanvas(bool enabled) const {
    if (auto* nav = navigation()) nav->setCanvasEnabled(enabled);
}
EnableLimitedTestDrives* Gamemanager::testDrives() const {
    return DummyCarsPack ? DummyCarsPack->GetComponent<EnableLimitedTestDrives>() : nullptr;
}
GameObject* Gamemanager::playerCar(int index) const {
    return entry(gameManager_Player_Cars, index);
}
GameObject* Gamemanager::playerBike(int index) const {
    return entry(gameManager_Player_Bikes, index);
}
bool Gamemanager::carcheck(int index) const {
    // The vector's index operator does no bounds check, so both ends are tested first: with 5
    // flags, indexes -1 and 5 both give false.
    return index >= 0 && size_t(index) < carchecks.size() && carchecks[size_t(index)];
}
// Read from the stored settings each time and not cached, so a change of ownership counts from the
// next call. Any value other than 1 means not owned.
bool Gamemanager::owned(int index) { return Prefs().GetInt(Keys::CurrentGun(index)) == 1; }

// ---- the current car
// ------------------------------------------------------------------------------

void Gamemanager::SetCarRunnigStatus(int status) {
    // The int version can be called by name with any number, so unknown values are dropped before
    // the else branch below could treat them as Stop.
    if (status != int(RunnigStatus::Stop) && status != int(RunnigStatus::CanGoNow)) return;
    if (!currentCar) return;
    const bool go = status == int(RunnigStatus::CanGoNow);
    // Set before the controller is looked up, so a car without a VehicleController is still held
    // by drag 100 or freed by drag 0.
    if (auto* rb = bodyOf(currentCar.get())) rb->setDrag(go ? 0 : 100);
    auto* controller = currentCar->GetComponent<VehicleController>();
    if (!controller) return;
    if (go) {
        controller->StartEngine();
        controller->AllowControl();
        // The car camera follows the car the player is given, as the vehicle package's
        // camera follows its active car; a cut only when that is another car.
        if (auto* rig = findOn<SmartCameraController>(Player_Car_Cam);
            rig && rig->Car.get() != currentCar.get())
            rig->SetCar(currentCar.get());
    } else {
        controller->KillEngine();
        controller->ForbidControl();
    }
}

void Gamemanager::SetCurrentControllerUiStatus(int status) {
    // Everything is hidden before one set is shown, so the switch needs no knowledge of the
    // previous set and two sets are not left on together.
    show(gameManager_Player_UI, false);
    show(gameManager_Player_Car_UI, false);
    show(gameManager_Player_Bike_UI, false);
    show(helicopter_UI, false);
    switch (status) {
        case int(ControllerUiState::Car):
            show(gameManager_Player_Car_UI, true);
            break;
        case int(ControllerUiState::GangsterPlayer):
            show(gameManager_Player_UI, true);
            break;
        case int(ControllerUiState::Bike):
            show(gameManager_Player_Bike_UI, true);
            break;
        case int(ControllerUiState::Helicopter):
            show(helicopter_UI, true);
            break;
        default:
            break;
    }
}

void Gamemanager::SetCarPositionAndRotation_Kivex(GameObject* obj) {
    placeAt(currentCar.get(), obj);
}
void Gamemanager::SetBikePositionAndRotation_Kivex(GameObject* obj) {
    placeAt(currentBike.get(), obj);
}

void Gamemanager::TurnOnTraffic() { show(allTraffic, true); }
void Gamemanager::TurnOffTraffic() { show(allTraffic, false); }

void Gamemanager::GameManager_Start_Car() {
    // Changes the camera and the control set only. The engine, drag and driving controls come from
    // SetCarRunnigStatus, which the get-in path calls afterwards.
    cameras()->activate(CameraRole::Car);
    show(gameManager_Player_Car_UI, true);
}
void Gamemanager::GameManager_Off_Car() {
    // Getting out activates the on-foot camera before it calls this. Without the test, None would
    // replace that camera and the walking player would lose the view.
    if (cameras()->isActive(CameraRole::Car)) cameras()->activate(CameraRole::None);
    show(gameManager_Player_Car_UI, false);
}

void Gamemanager::GameManger_Switch_On_Car() {
    // Works on the list's car at CurrentPlayerCarId, not on currentCar, and touches the engine
    // alone: drag and the permission to drive stay as they were.
    if (GameObject* car = playerCar(CurrentPlayerCarId))
        if (auto* c = car->GetComponent<VehicleController>()) c->StartEngine();
}
void Gamemanager::GameManger_Switch_Off_Car() {
    if (GameObject* car = playerCar(CurrentPlayerCarId))
        if (auto* c = car->GetComponent<VehicleController>()) c->KillEngine();
}

void Gamemanager::GameManger_Active_GetInBtn() { show(gameManager_Player_Car_GetInButton, true); }
void Gamemanager::GameManger_Deactivate_GetInBtn() {
    // While the player is in a car the request is ignored and the button keeps its state.
    if (!isPlayerInCar) show(gameManager_Player_Car_GetInButton, false);
}

void Gamemanager::UpdateHudNavigation(GameObject* obj, Camera* cam) {
    if (auto* nav = navigation()) nav->Follow(obj, cam);
}

void Gamemanager::seatPlayerIn(GameObject* car, int index) {
    // The car must not be null, since it is used without a test. isPlayerInCar and the running
    // status are left alone: this seats the player but neither starts the engine nor releases the
    // drag.
    CurrentPlayerCarId = index;
    currentCar = car;
    cameras()->activate(CameraRole::Car);
    car->SetActive(true);
    SetCurrentControllerUiStatus(ControllerUiState::Car);
    show(gameManager_Player, false);
    if (auto* playerCar = car->GetComponent<VL_Player_Car>()) show(playerCar->Player_Car_Driver, true);
    UpdateHudNavigation(car, car_cam.get());
    currentV3Controller = car->GetComponent<VehicleController>();
}

// ---- getting in and out -------------------------------------------------------------------------

void Gamemanager::GameManager_Get_In_Get_Out_Car() {
    // One entry point for both directions: isPlayerInCar decides whether this call gets in or out,
    // and it is flipped on the way.
    UiManager_Game* h = hud();
    if (!isPlayerInCar) {
        GameObject* car = playerCar(CurrentPlayerCarId);
        // Without that car the player would be left hidden with nothing to drive.
        if (!car) {
            Debug::LogWarning(fmt::format("no player car {} to get into", CurrentPlayerCarId));
            return;
        }
        Debug::Log("In");
        // Counts entries and resets on the third: from 0, the entries go 1, 2, 3 with an ad, then
        // 1 again, so the next ad comes on the sixth. An entry refused above for a missing car is
        // not counted.
        if (++insIndex == 3) {
            StartCoroutine(Applovin_Show_Intertial_Wait());
            Debug::Log("Showing Ad this Time");
            insIndex = 0;
        }
        show(gameManager_Player_UI, false);
        show(gameManager_Player, false);
        if (auto* pc = car->GetComponent<VL_Player_Car>()) pc->Player_Car_Player_In_Car();
        // Must come before SetCarRunnigStatus below, which acts on currentCar; set later, the
        // release and the engine start would go to the car used before.
        currentCar = car;
        GameManager_Start_Car();
        UpdateHudNavigation(car, car_cam.get());
        if (shown(arrowsForFirstTime)) showNavigation(false);
        currentV3Controller = car->GetComponent<VehicleController>();
        SetCarRunnigStatus(RunnigStatus::CanGoNow);
        isPlayerInCar = true;
        // Getting into a car that is not owned leaves the pack as it is, shown or hidden.
        if (owned(CurrentPlayerCarId)) show(DummyCarsPack, true);
        if (h) show(h->btn_sitOut, true);
        if (auto* t = testDrives()) t->CancelResetCar();
        if (h) {
            show(h->pnl_carsSlider, false);
            h->PlayRandomEnterSound();
        }
        // Getting in uses up the earned rides: all flags are cleared, not just this car's, so a
        // ride earned for another car is gone too.
        std::fill(carchecks.begin(), carchecks.end(), false);
        return;
    }

    Debug::Log("Out");
    cameras()->activate(CameraRole::OnFoot);
    show(gameManager_Player_UI, true);
    show(gameManager_Player, true);
    GameManager_Off_Car();
    if (GameObject* car = playerCar(CurrentPlayerCarId))
        if (auto* pc = car->GetComponent<VL_Player_Car>()) pc->Player_Car_Player_Out_Car();
    // The character steps out beside the car's seat marker.
    VL_Player_Car* current = currentCar ? currentCar->GetComponent<VL_Player_Car>() : nullptr;
    // The marker belongs to currentCar, so without a current car, or one lacking VL_Player_Car,
    // the figure appears where it was last left.
    if (current) current->Player_Car_Repostion_Player();
    isPlayerInCar = false;
    if (h) show(h->btn_sitOut, false);
    if (current) show(current->Player_Car_Driver, false);
    // currentCar is not cleared on getting out, so this still reaches the car just left: drag 100,
    // engine off, controls forbidden.
    SetCarRunnigStatus(RunnigStatus::Stop);
    show(DummyCarsPack, true);
    if (auto* t = testDrives()) t->CallInvokeForCar();
    // For a ride called through the slider the test-drive spot is left alone; the clean-up below
    // is for the other rides.
    const bool sliderRide = h && h->sliderHandler && h->sliderHandler->isCallBack;
    if (!sliderRide && dummyCarHandler) {
        // The spot rode along on the car; it goes back to the pack, hidden.
        if (DummyCarsPack) dummyCarHandler->transform()->SetParent(DummyCarsPack->transform());
        dummyCarHandler->gameObject()->SetActive(false);
    }
    if (h) {
        show(h->aud_carEnter, false);
        show(h->aud_bg, true);
    }
}

// ---- helicopter ---------------------------------------------------------------------------------

void Gamemanager::EnterHelicopter(bool rewarded) {
    show(fakehelicopter, false);
    show(orignalhelicopter, true);
    show(allTraffic, false);
    SetCurrentControllerUiStatus(ControllerUiState::Helicopter);
    show(helicopter_data, true);
    cameras()->activate(CameraRole::Helicopter);
    show(gameManager_Player, false);
    if (auto* h = hud()) show(h->pnl_heliCopter, false);
    showNavigation(false);
    auto* heli = findOn<HelicopterController>(orignalhelicopter);
    // The two ways in differ only here: the rewarded one zeroes the engine force and charges
    // nothing, the other takes the price. The balance is not tested at this point, so the caller
    // has to do it first.
    if (rewarded) {
        if (heli) heli->engineForce = 0;
    } else if (auto* h = hud()) {
        h->DeductPlayerCoins(kHelicopterPrice);
    }
    // Enabled last, so the controller starts to run with the engine force already zeroed on the
    // rewarded way.
    if (heli) heli->setEnabled(true);
}

void Gamemanager::OnHelicpoterEnterCoins() {
    UiManager_Game* h = hud();
    // A balance of 1499 is turned away and 1500 is enough. Without a HUD there is no balance to
    // read, so the flight is refused.
    if (!h || h->GetPlayerCoins() < kHelicopterPrice) return;
    EnterHelicopter(false);
}

void Gamemanager::OnHelicpoterEnterRewarded() {
    auto ads = Velmora_AdManager::Instance;
    if (!ads) return;
    // All the changes, including hiding the question panel, sit in the callback; until it runs the
    // player is still on foot.
    ads->Applovin_Show_Rewarded_Ad({this, [this] { EnterHelicopter(true); }});
}

void Gamemanager::OnExitHelicopter() {
    showNavigation(true);
    if (gameManager_Player && helicopterPickupPosition)
        gameManager_Player->transform()->setPosition(
            helicopterPickupPosition->transform()->position());
    show(orignalhelicopter, false);
    // Moved while hidden, back to where the parked one stands, so the next flight starts from
    // there and not from where this one ended.
    placeAt(orignalhelicopter.get(), fakehelicopter.get());
    show(fakehelicopter, true);
    cameras()->activate(CameraRole::OnFoot);
    show(gameManager_Player, true);
    SetCurrentControllerUiStatus(ControllerUiState::GangsterPlayer);
    // There and back clears the motion.
    if (auto* rb = bodyOf(orignalhelicopter.get())) {
        rb->setIsKinematic(true);
        rb->setIsKinematic(false);
    }
    // The controller is switched off and its inputs and engine force are zeroed, so the last stick
    // positions of this flight do not carry over into the next.
    if (auto* heli = findOn<HelicopterController>(orignalhelicopter)) {
        heli->setEnabled(false);
        heli->isOnGround = true;
        heli->moveInput = {};
        heli->tiltInput = {};
        heli->turnInput = 0;
        heli->engineForce = 0;
    }
}

void Gamemanager::OnGoHomePlayer() {
    auto ads = Velmora_AdManager::Instance;
    if (!ads) return;
    // The figure is inactive while it is moved and reappears at the home marker. It is tested
    // inside the callback because that runs later than this call.
    Callback<> goHome(this, [this] {
        if (!gameManager_Player) return;
        gameManager_Player->SetActive(false);
        placeAt(gameManager_Player.get(), pos_homePlayer.get());
        gameManager_Player->SetActive(true);
    });
    ads->Applovin_Show_Rewarded_Ad(std::move(goHome));
}

// ---- stunts
// -----------------------------------------------------------------------------------------

void Gamemanager::ReturnFromStunt(GameObject* vehicle, bool car, bool releaseLater) {
    if (!vehicle) return;
    // Hidden during the move, and made kinematic so that forces do not shift it before it is
    // released at the end.
    vehicle->SetActive(false);
    RigidBody* rb = bodyOf(vehicle);
    if (car && rb) rb->setMass(kStuntCarMass);
    if (rb) rb->setIsKinematic(true);
    // The offset is added along the world axes and does not turn with the point: a point at (100,
    // 0, 50) puts the vehicle at (94, 1.5, 50), facing the way the point faces. Without a point
    // the vehicle stays where it is.
    if (stuntPickupPosition)
        vehicle->transform()->SetPositionAndRotation(
            stuntPickupPosition->transform()->position() + kStuntReturnOffset,
            stuntPickupPosition->transform()->rotation());
    if (car)
        if (auto* c = vehicle->GetComponent<VehicleController>()) {
            // Fixed values, not the ones the car had before the run, so every car comes back with
            // the same top speed and down force.
            c->maxSpeed = 180;
            c->downForce = 20;
        }
    vehicle->SetActive(true);
    // Acts on currentCar and not on the vehicle passed in, so a caller that says car has to pass
    // currentCar, as both stunt endings do.
    if (car) SetCarRunnigStatus(RunnigStatus::CanGoNow);
    // With a delayed release the body stays kinematic for another 0.3 s after it is shown;
    // otherwise it is free at once.
    if (releaseLater)
        StartCoroutine(ReleaseAfter(vehicle, kStuntReleaseSeconds));
    else if (rb)
        rb->setIsKinematic(false);
}

void Gamemanager::OnFinishStuntLevel() {
    UiManager_Game* h = hud();
    auto endRun = [&] {
        // Hidden before the reference is dropped, since after the reset there is nothing left to
        // hide it through.
        show(currentStuntLevel, false);
        currentStuntLevel.reset();
        if (h) {
            h->InitFakeLoading("");
            show(h->pnl_stuntComplete, true);
        }
    };
    auto stopTimer = [&] {
        showNavigation(true);
        if (!h) return;
        show(h->pnl_timer, false);
        if (auto* t = findOn<Timer_Kivex>(h->pnl_timer)) t->isTimerStop = true;
    };
    // One finish, one reward: a player with both flags set is in the car, as the failure
    // path decides.
    if (isPlayerInCar) {
        // The fade goes up before the vehicle is moved. With neither flag set no branch runs, so
        // the level stays open and no coins are paid.
        if (h) show(h->fade_kivex, true);
        ReturnFromStunt(currentCar.get(), true, true);
        endRun();
        if (h) show(h->btn_sitOut, true);
        stopTimer();
        if (h) h->AddPlayerCoins(kStuntReward);
    } else if (isPlayerInBike) {
        if (h) show(h->fade_kivex, true);
        ReturnFromStunt(currentBike.get(), false, false);
        endRun();
        if (h) show(h->btn_bikeRideGetOut, true);
        stopTimer();
        if (h) h->AddPlayerCoins(kStuntReward);
    }
}

void Gamemanager::OnFailStuntLevel() {
    UiManager_Game* h = hud();
    // Shared by both failure branches and called before the vehicle is moved. The ad only starts
    // here: its own waits run while the rest of the failure is handled.
    auto coverUp = [&] {
        StartCoroutine(Applovin_Show_Intertial_Wait());
        Hide_MREC_Ad();
        if (h) {
            show(h->fade_kivex, true);
            h->InitFakeLoading("");
        }
    };
    if (isPlayerInCar) {
        Debug::Log("Stunt fail calling");
        coverUp();
        ReturnFromStunt(currentCar.get(), true, true);
        if (h) show(h->btn_sitOut, true);
    } else if (isPlayerInBike) {
        Debug::Log("Stunt fail calling for Bike----");
        coverUp();
        ReturnFromStunt(currentBike.get(), false, true);
        if (h) show(h->btn_bikeRideGetOut, true);
    }
    // Outside the branches, so the level is closed and the timer stopped even when the player is
    // in neither vehicle. Unlike a finish, a failure pays nothing.
    show(currentStuntLevel, false);
    currentStuntLevel.reset();
    showNavigation(true);
    if (h) {
        show(h->pnl_timer, false);
        if (auto* t = findOn<Timer_Kivex>(h->pnl_timer)) t->isTimerStop = true;
    }
}

// ---- drag race, bike and wheelie ----------------------------------------------------------------

void Gamemanager::OnDragRaceYes() {
    if (auto* h = hud()) {
        h->PlayButtonSound();
        show(h->fade_kivex, true);
        h->InitFakeLoading("");
    }
    // The cover opened above lasts 5 s of real time and this wait 5 s of game time, so they end
    // together only at time scale 1. The packs and the traffic are hidden now, not after the wait.
    StartCoroutine(waitRace());
    show(DummyBikesPack, false);
    show(DummyCarsPack, false);
    show(allTraffic, false);
}

Routine Gamemanager::waitRace() {
    co_await WaitSeconds{5.0f};
    // Looked up after the wait, so a race manager that appears during those 5 s is still found.
    // The assigned one wins over the shared instance.
    DragRaceManager* race =
        dragRaceManager ? dragRaceManager.get() : DragRaceManager::instance.get();
    if (race) race->Init();
}

void Gamemanager::OnWheelingDown() {
    // Down switches the wheelie on and up switches it off, so the two calls belong in pairs on the
    // same bike.
    if (auto* bike = findOn<BikeController>(currentBike)) bike->WheelieOn();
}
void Gamemanager::OnWheelingUp() {
    if (auto* bike = findOn<BikeController>(currentBike)) bike->WheelieOff();
}

// The bike camera's follow stops for a cut and snaps behind the bike when it starts again.
void Gamemanager::EnableBikeCam() {
    // The camera is reached through the current bike. If currentBike changes between a disable and
    // an enable, the first bike's camera stays off.
    if (auto* bike = findOn<BikeController>(currentBike))
        if (auto* rig = findOn<BikeCamera>(bike->bikeCamera)) rig->setEnabled(true);
}
void Gamemanager::DisableBikeCam() {
    if (auto* bike = findOn<BikeController>(currentBike))
        if (auto* rig = findOn<BikeCamera>(bike->bikeCamera)) rig->setEnabled(false);
}

}  // namespace gearloft
