/*
 * Drives the garage by showing and hiding scene objects, writing the player's choices into the
 * current car's data, and running timed coroutines that swap player, vehicle and bay behind a
 * covering image. Two ideas of the car meet here: the shops edit the car Gamemanager holds as
 * current, while the sequences move the one SelectedCar picks from driveCars, and OnEnable brings
 * the two together. The car and bike flags pick the branch to run; no function here writes them,
 * and they are tested in differing order, so at most one should be set. EnterCar belongs before
 * SpawnCAR and ExitGarage, as it finds the driveController whose engine they stop and start. The
 * level functions work through the global time scale and Prefs, which carry progress into the next
 * scene.
 */
#include "garage/modification_manager.h"

#include <fmt/format.h>

#include <initializer_list>

#include "ads/ad_wrappers.h"
#include "garage/garage_events.h"
#include "garage/garage_links.h"
#include "garage/upgrade_shops.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/saturating.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/store/settings_store.h"
#include "platform/vehicles/vehicle_controller.h"
#include "shell/progress_keys.h"
#include "shell/sound.h"
#include "view/cameras/garage_camera_pivot.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/player_car.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using namespace gearloft::world;
using M = Gearloft_Manager;

REGISTER_RECORD(GamePlayUi)
    .FIELD(menu)
    .FIELD(paintShop)
    .FIELD(performanceShop)
    .FIELD(tunningShop)
    .FIELD(upgradeShop)
    .FIELD(stickerShop)
    .FIELD(camber)
    .FIELD(Suspension)
    .FIELD(paintSelection)
    .FIELD(wheelSelection)
    .FIELD(plateSelection)
    .FIELD(topSpeedSelection)
    .FIELD(brakeSelection)
    .FIELD(torqueSelection)
    .FIELD(frontWheelCamber)
    .FIELD(backWheelCamber)
    .FIELD(frontWheelSuspension)
    .FIELD(backWheelSuspension)
    .FIELD(topSpeedFillAmount)
    .FIELD(brakeFillAmount)
    .FIELD(torqueFillAmount)
    .FIELD(paintShopSelectBtns)
    .FIELD(performanceShopSelectBtns)
    .FIELD(tunningShopSelectBtns)
    .FIELD(upgradeShopSelectBtns)
    .FIELD(carPaintBack)
    .FIELD(bikePaintBack);

REGISTER_RECORD(LevelData)
    .FIELD(levels)
    .FIELD(levelCutscenes)
    .FIELD(levelsObjective)
    .FIELD(levelHint)
    .FIELD(levelPrize)
    .FIELD(playerSpawn);

REGISTER(Gearloft_Manager)
    .instance(&M::Instance)
    .FIELD(changeColor)
    .FIELD(cameraPivot)
    .FIELD(aMZ)
    .FIELD(gamePlayUi)
    .FIELD(gameplayManager_Environment)
    .FIELD(playerCanvas)
    .FIELD(FadeImg)
    .FIELD(EnterBtn)
    .FIELD(car)
    .FIELD(bike)
    .FIELD(carInitialSpawn)
    .FIELD(gameplayManager_SelectedLevel)
    .FIELD(SelectedCar)
    .FIELD(gameplayManager_Player)
    .FIELD(PlayerArrow)
    .FIELD(gameplayManager_GameCompleteCoinText)
    .FIELD(mainMenuManager_Loadingimage)
    .FIELD(mainMenuManager_LoadingText)
    .FIELD(levelDatas)
    .FIELD(driveCars)
    .FIELD(driveRig)
    .FIELD(driveCanvas)
    .FIELD(driveArrow)
    .FIELD(driveController)
    .FIELD(bikeControler)
    .FIELD(bikeConCanvas)
    .FIELD(BikeArrow)
    .FIELD(bikes)
    .FIELD(PaintBikes)
    .FIELD(tunningShop)
    .FIELD(gameManager)
    .method("OpenPaintShop", &M::OpenPaintShop)
    .method("OpenUpgradeShop", &M::OpenUpgradeShop)
    .method("OpenTunningShop", &M::OpenTunningShop)
    .method("OpenPerformanceShop", &M::OpenPerformanceShop)
    .method("OpenStickerShop", &M::OpenStickerShop)
    .method("BodyPaintSelect", &M::BodyPaintSelect)
    .method("WheelPaintSelect", &M::WheelPaintSelect)
    .method("StickerPaintSelect", &M::StickerPaintSelect)
    .method("GlassPaintSelect", &M::GlassPaintSelect)
    .method("WheelSelect", &M::WheelSelect)
    .method("PLateSelect", &M::PLateSelect)
    .method("CamberSelect", &M::CamberSelect)
    .method("susPensionSelect", &M::susPensionSelect)
    .method("TopSpeedSelect", &M::TopSpeedSelect)
    .method("BrakeSelect", &M::BrakeSelect)
    .method("TorqueSelect", &M::TorqueSelect)
    .method("PaintBack", &M::PaintBack)
    .method("PerformanceShopBack", &M::PerformanceShopBack)
    .method("UpgradeShopBack", &M::UpgradeShopBack)
    .method("TunningShopBack", &M::TunningShopBack)
    .method("EnterTunningShop", &M::EnterTunningShop)
    .method("MoveCamPivot", &M::MoveCamPivot)
    .method("MoveCamPivotInizial", &M::MoveCamPivotInizial)
    .method("SetTopSpeed", &M::SetTopSpeed)
    .method("Setbrake", &M::Setbrake)
    .method("SetTorque", &M::SetTorque)
    // From the console: the bars and sliders as the current car's data has them.
    .action("UpdateKivexUi",
            [](M& m) {
                // UpdateKivexUi needs a data reference, so this wrapper looks up the current car's
                // data and does nothing when there is none.
                if (const VL_Player_Car_Data* d = m.currentCarData()) m.UpdateKivexUi(*d);
            })
    .method("SetCurrentCarColour", &M::SetCurrentCarColour)
    .method("SetCurrentCarWheel", &M::SetCurrentCarWheel)
    .method("OnWheelReward", &M::OnWheelReward)
    .method("SetCurrentCarFrontCamber", &M::SetCurrentCarFrontCamber)
    .method("SetCurrentCarRearCamber", &M::SetCurrentCarRearCamber)
    .method("SetCurrentCarFrontSuspension", &M::SetCurrentCarFrontSuspension)
    .method("SetCurrentCarRearSuspension", &M::SetCurrentCarRearSuspension)
    .method("SetDefaultValue", &M::SetDefaultValue)
    .method("SetDefaultPerformanceValue", &M::SetDefaultPerformanceValue)
    .method("EnterCar", &M::EnterCar)
    .method("ExitCar", &M::ExitCar)
    .method("SpawnCAR", &M::SpawnCAR)
    .method("ExitGarage", &M::ExitGarage)
    .method("SpawnPlayer", &M::SpawnPlayer)
    .method("Restart", &M::Restart)
    .method("Home", &M::Home)
    .method("Next", &M::Next)
    .method("Pause", &M::Pause)
    .method("Resume", &M::Resume)
    .method("ObjectiveOkBtn", &M::ObjectiveOkBtn)
    .method("LevelComplete", &M::LevelComplete)
    .method("LevelFail", &M::LevelFail)
    .method("LevelComp_Fail", &M::LevelComp_Fail);

namespace {
// The setters multiply by this and UpdateKivexUi divides by it, so both directions must share one
// scale: a fill of 0.75 is stored as 750, and 750 reads back as 0.75.
constexpr float kFullBar = 1000;  // a full top-speed or brake bar in the car's data

using Highlights = std::vector<Ref<GameObject>>;

// Tab k of a shop: its highlight alone shown.
void selectTab(const Highlights& row, int k) {
    // The whole row is cleared before one is lit, so the result does not depend on which tab was
    // open; the other way round, the loop would put out the highlight just lit.
    for (const auto& h : row) show(h, false);
    show(entry(row, k), true);
}

// The tab button a highlight sits on.
GameObject* tabButton(GameObject* highlight) {
    // Goes up exactly one level, so it depends on the highlight being a direct child of its
    // button. No highlight, or one without a parent, gives null.
    Transform* parent = highlight ? highlight->transform()->parent() : nullptr;
    return parent ? parent->gameObject() : nullptr;
}

// Does nothing when either the object or the spot is missing, so a sequence started without a
// target leaves the vehicle where it stands.
void placeAt(GameObject* o, const Transform* spot) {
    if (o && spot) o->transform()->SetPositionAndRotation(spot->position(), spot->rotation());
}

// The outline colliders of a garage car: solid for the road, a triangle surface in the bay.
void setOutlineConvex(GameObject* car, bool convex) {
    // A car without Gearloft_CarComponents, and empty slots in its collider list, are passed over.
    if (!car) return;
    if (auto* parts = car->GetComponent<Gearloft_CarComponents>())
        for (const auto& c : parts->outlineColider)
            if (c) c->setConvex(convex);
}

// A kinematic body is not moved by gravity or contacts, which is what holds a parked car still.
// Where bodyOf finds no body, nothing happens.
void setKinematic(GameObject* o, bool kinematic) {
    if (auto* rb = bodyOf(o)) rb->setIsKinematic(kinematic);
}

// Relies on child order alone: another child placed ahead of the entry point would be hidden,
// shown and used for the player's exit pose in its stead. A null or childless car gives null.
GameObject* entryPoint(GameObject* car) {
    return car && car->transform()->childCount() > 0 ? car->transform()->GetChild(0)->gameObject()
                                                     : nullptr;
}

// Accepts null because driveController may not be set yet, for instance when EnterCar has not run.
void killEngine(VehicleController* c) {
    if (c) c->KillEngine();
}

// Shows or hides several at once.
void showAll(std::initializer_list<Ref<GameObject>> objects, bool visible) {
    for (const Ref<GameObject>& o : objects) show(o, visible);
}
}  // namespace

// ---- creation ---------------------------------------------------------------------------------

void Gearloft_Manager::Awake() {
    // SelectedCar starts from the saved pick, or 0 without one, and OnEnable may replace it. The
    // gameManager stored here can be null if that object has not woken yet, which is why the rest
    // of the code goes through gm().
    Instance = this;
    SelectedCar = Prefs().GetInt(Keys::SelectedGun, 0);
    gameManager = Gamemanager::instance;
}

void Gearloft_Manager::OnEnable() {
    // The shops work on the car standing in the bay, which need not be the one picked in the
    // menu: the player may have driven in any car of the house.
    if (car) {
        // Takes the index of the current car in driveCars by object identity: with a saved pick of
        // 2 and driveCars[5] in the bay, SelectedCar becomes 5. Without a current car, or with one
        // that is not in the list, the index keeps its value. Only the member changes; the saved
        // pick is not rewritten.
        GameObject* inBay = currentCar();
        for (size_t i = 0; inBay && i < driveCars.size(); ++i)
            if (driveCars[i].get() == inBay) SelectedCar = int(i);
    }
    // Stands outside the test of the car flag, so the widgets are filled whenever the current car
    // has data.
    if (const VL_Player_Car_Data* d = currentCarData()) UpdateKivexUi(*d);
}

// The gameplay manager may wake after the garage; until then its instance stands in.
Gamemanager* Gearloft_Manager::gm() const {
    // The fallback is not stored, so while gameManager is null each call looks the instance up
    // again, and the result can still be null.
    return gameManager ? gameManager.get() : Gamemanager::instance.get();
}

// Null both when there is no gameplay manager and when it has no current car, so callers need only
// one test.
GameObject* Gearloft_Manager::currentCar() const {
    Gamemanager* g = gm();
    return g ? g->currentCar.get() : nullptr;
}

// Any missing link (manager, car, VL_Player_Car component or its data) ends in null, which lets
// callers test a single pointer. The local `car` hides the bool member of the same name.
VL_Player_Car_Data* Gearloft_Manager::currentCarData() const {
    GameObject* car = currentCar();
    auto* pc = car ? car->GetComponent<VL_Player_Car>() : nullptr;
    return pc ? pc->Player_Car_Data.get() : nullptr;
}

GameObject* Gearloft_Manager::selectedCar() const { return entry(driveCars, SelectedCar); }

// Wraps the car index onto the bikes: with kBikes at 9, car 11 gives bike 2. The same index is
// used for `bikes` and `PaintBikes`, so the two lists must keep the same order for the painted
// bike to match the ridden one.
GameObject* Gearloft_Manager::selectedBike(const std::vector<Ref<GameObject>>& list) const {
    return entry(list, SelectedCar % kBikes);
}

// The sound goes through the gameplay HUD, so without a HUD instance buttons are silent but still
// work.
void Gearloft_Manager::buttonSound() const {
    if (auto hud = UiManager_Game::instance) hud->PlayButtonSound();
}

// ---- shops and tabs ---------------------------------------------------------------------------

void Gearloft_Manager::showOnly(const Ref<GameObject>& shop) {
    // Shops are matched by object identity, so a panel that is not one of the five would hide them
    // all. The hub menu is not in the list; each Open function hides it separately.
    const GamePlayUi& ui = gamePlayUi;
    for (const auto* s :
         {&ui.paintShop, &ui.upgradeShop, &ui.tunningShop, &ui.performanceShop, &ui.stickerShop})
        show(*s, s->get() == shop.get());
}

void Gearloft_Manager::OpenPaintShop() {
    showOnly(gamePlayUi.paintShop);
    selectTab(gamePlayUi.paintShopSelectBtns, 0);
    show(gamePlayUi.menu, false);
}

// The closing WheelSelect is what puts the tab's content in order: it shows the wheels, hides the
// plates and plays the click, so the shop opens on wheels even if it was left on plates.
void Gearloft_Manager::OpenUpgradeShop() {
    showOnly(gamePlayUi.upgradeShop);
    selectTab(gamePlayUi.upgradeShopSelectBtns, 0);
    show(gamePlayUi.menu, false);
    WheelSelect();
}

// Works on currentCar(), the car whose data the sliders write, and lifts the kinematic hold that
// SpawnCarSequence puts on a parked car.
void Gearloft_Manager::OpenTunningShop() {
    showOnly(gamePlayUi.tunningShop);
    selectTab(gamePlayUi.tunningShopSelectBtns, 0);
    show(gamePlayUi.menu, false);
    CamberSelect();
    // The sliders' camber and suspension show on a car that settles on its wheels.
    setKinematic(currentCar(), false);
}

// As in the upgrade shop, the last call also hides the contents of the other tabs, so a brake or
// torque panel left open does not reappear.
void Gearloft_Manager::OpenPerformanceShop() {
    showOnly(gamePlayUi.performanceShop);
    selectTab(gamePlayUi.performanceShopSelectBtns, 0);
    show(gamePlayUi.menu, false);
    TopSpeedSelect();
}

// This shop has no highlight row in gamePlayUi, so there is no tab to reset.
void Gearloft_Manager::OpenStickerShop() {
    showOnly(gamePlayUi.stickerShop);
    show(gamePlayUi.menu, false);
}

// Only the objects passed in are touched, so a caller has to name the contents of all sibling tabs
// in `hiding`. That list is applied second: an object in both lists ends up hidden.
void Gearloft_Manager::tab(const std::vector<Ref<GameObject>>& row, int k,
                           std::initializer_list<Ref<GameObject>> showing,
                           std::initializer_list<Ref<GameObject>> hiding, bool sound) {
    selectTab(row, k);
    showAll(showing, true);
    showAll(hiding, false);
    if (sound) buttonSound();
}

// The body, wheel and glass tabs share one colour picker, so they hide nothing and differ here
// only in the highlight they light.
void Gearloft_Manager::BodyPaintSelect() {
    const GamePlayUi& ui = gamePlayUi;
    tab(ui.paintShopSelectBtns, 0, {ui.paintSelection}, {}, true);
}
void Gearloft_Manager::WheelPaintSelect() {
    const GamePlayUi& ui = gamePlayUi;
    tab(ui.paintShopSelectBtns, 1, {ui.paintSelection}, {}, true);
}
// The one paint tab that hides the colour picker; the other three show it again when selected.
void Gearloft_Manager::StickerPaintSelect() {
    const GamePlayUi& ui = gamePlayUi;
    tab(ui.paintShopSelectBtns, 2, {}, {ui.paintSelection}, true);
}
void Gearloft_Manager::GlassPaintSelect() {
    const GamePlayUi& ui = gamePlayUi;
    tab(ui.paintShopSelectBtns, 3, {ui.paintSelection}, {}, true);
}
void Gearloft_Manager::WheelSelect() {
    const GamePlayUi& ui = gamePlayUi;
    tab(ui.upgradeShopSelectBtns, 0, {ui.wheelSelection}, {ui.plateSelection}, true);
}
void Gearloft_Manager::PLateSelect() {
    const GamePlayUi& ui = gamePlayUi;
    tab(ui.upgradeShopSelectBtns, 1, {ui.plateSelection}, {ui.wheelSelection}, true);
}
void Gearloft_Manager::CamberSelect() {
    const GamePlayUi& ui = gamePlayUi;
    tab(ui.tunningShopSelectBtns, 0, {ui.camber}, {ui.Suspension}, true);
}
void Gearloft_Manager::susPensionSelect() {
    const GamePlayUi& ui = gamePlayUi;
    tab(ui.tunningShopSelectBtns, 1, {ui.Suspension}, {ui.camber}, true);
}
// With three tabs in this row, each handler must hide two panels; a new tab has to be added to the
// `hiding` list of all the others.
void Gearloft_Manager::TopSpeedSelect() {
    const GamePlayUi& ui = gamePlayUi;
    tab(ui.performanceShopSelectBtns, 0, {ui.topSpeedSelection},
        {ui.brakeSelection, ui.torqueSelection}, true);
}
// The brake and torque tabs are silent.
void Gearloft_Manager::BrakeSelect() {
    const GamePlayUi& ui = gamePlayUi;
    tab(ui.performanceShopSelectBtns, 1, {ui.brakeSelection},
        {ui.topSpeedSelection, ui.torqueSelection}, false);
}
void Gearloft_Manager::TorqueSelect() {
    const GamePlayUi& ui = gamePlayUi;
    tab(ui.performanceShopSelectBtns, 2, {ui.torqueSelection},
        {ui.topSpeedSelection, ui.brakeSelection}, false);
}

// The highlights are left as they are, since OpenPaintShop puts the row back to tab 0 on the next
// visit.
void Gearloft_Manager::PaintBack() {
    show(gamePlayUi.paintShop, false);
    show(gamePlayUi.menu, true);
    buttonSound();
}
// Makes no click, unlike the other three Back functions.
void Gearloft_Manager::PerformanceShopBack() {
    show(gamePlayUi.performanceShop, false);
    show(gamePlayUi.menu, true);
}
void Gearloft_Manager::UpgradeShopBack() {
    show(gamePlayUi.upgradeShop, false);
    show(gamePlayUi.menu, true);
    buttonSound();
}
void Gearloft_Manager::TunningShopBack() {
    buttonSound();
    show(gamePlayUi.tunningShop, false);
    show(gamePlayUi.menu, true);
}

// Picks the first screen by vehicle: a car starts at the hub, a bike inside the paint shop. With
// neither flag set nothing changes, and with both the car branch wins.
void Gearloft_Manager::EnterTunningShop() {
    const GamePlayUi& ui = gamePlayUi;
    const Highlights& paint = ui.paintShopSelectBtns;
    if (car) {
        show(ui.menu, true);
        show(ui.carPaintBack, true);
        show(ui.bikePaintBack, false);
        // Cars have no sticker tab here; the sticker shop is reached from the hub.
        show(tabButton(entry(paint, 2)), false);
    } else if (bike) {
        // A bike goes straight to the paint shop, body tab only.
        show(ui.paintShop, true);
        showAll({ui.upgradeShop, ui.tunningShop, ui.performanceShop, ui.stickerShop, ui.menu},
                false);
        // Buttons are hidden as well as highlights, because a highlight is only a child of its
        // button and hiding it alone would leave the tab on screen. Tab 0 is brought back after
        // the loop, which would otherwise hide it again.
        for (const auto& h : paint) {
            show(tabButton(h.get()), false);
            show(h, false);
        }
        show(tabButton(entry(paint, 0)), true);
        show(tabButton(entry(paint, 2)), false);
        show(entry(paint, 0), true);
        show(ui.carPaintBack, false);
        show(ui.bikePaintBack, true);
        // A bike enters the paint shop without any shop button being pressed, so the camera move
        // and the click are made here.
        if (cameraPivot) cameraPivot->MoveCamPivot(2);
        buttonSound();
    }
}

// Without a pivot the request is dropped.
void Gearloft_Manager::MoveCamPivot(int view) {
    if (cameraPivot) cameraPivot->MoveCamPivot(view);
}

void Gearloft_Manager::MoveCamPivotInizial() {
    if (cameraPivot) cameraPivot->MoveCamPivotInizial();
}

// ---- values -----------------------------------------------------------------------------------

void Gearloft_Manager::SetTopSpeed(float amount) {
    // The amount is not clamped here: 0.6 stores a speed of 600. The bar and the sound do not need
    // a car; only the last step is skipped when there is no data.
    if (auto bar = gamePlayUi.topSpeedFillAmount) bar->setFillAmount(amount);
    buttonSound();
    if (VL_Player_Car_Data* d = currentCarData()) d->speed = amount * kFullBar;
}

// Same path as SetTopSpeed with the same scale, so a fill of 0.45 stores a Break_Power of 450.
void Gearloft_Manager::Setbrake(float amount) {
    if (auto bar = gamePlayUi.brakeFillAmount) bar->setFillAmount(amount);
    buttonSound();
    if (VL_Player_Car_Data* d = currentCarData()) d->Break_Power = amount * kFullBar;
}

// Torque has no place in the car's data: only the bar moves.
void Gearloft_Manager::SetTorque(float amount) {
    if (auto bar = gamePlayUi.torqueFillAmount) bar->setFillAmount(amount);
    buttonSound();
}

// Showing the values is not choosing them: the sliders are set quietly, so a value outside a
// slider's range is not cut down in the car's data just by opening the garage.
void Gearloft_Manager::UpdateKivexUi(const VL_Player_Car_Data& data) {
    // The reverse of the setters: a speed of 250 becomes a fill of 0.25. Each widget is tested on
    // its own, so an unset one does not keep the rest from being filled.
    const GamePlayUi& ui = gamePlayUi;
    if (auto bar = ui.topSpeedFillAmount) bar->setFillAmount(data.speed / kFullBar);
    if (auto bar = ui.brakeFillAmount) bar->setFillAmount(data.Break_Power / kFullBar);
    if (auto s = ui.frontWheelCamber) s->SetValueWithoutNotify(data.Front_Camber_Value);
    if (auto s = ui.backWheelCamber) s->SetValueWithoutNotify(data.Rear_Camber_Value);
    if (auto s = ui.frontWheelSuspension) s->SetValueWithoutNotify(data.FrontSuspension_Value);
    if (auto s = ui.backWheelSuspension) s->SetValueWithoutNotify(data.RearSuspension_Value);
}

// Walks the links itself instead of calling currentCarData(), because it needs the component's
// Car_Body as well as the data.
void Gearloft_Manager::SetCurrentCarColour(int i) {
    buttonSound();
    GameObject* go = currentCar();
    auto* pc = go ? go->GetComponent<VL_Player_Car>() : nullptr;
    VL_Player_Car_Data* d = pc ? pc->Player_Car_Data.get() : nullptr;
    // Having data implies having a car, so the go->name in the warning below is reached only with
    // a valid object.
    if (!d) return;
    // A colour button the car has no colour for would leave the data naming a missing one.
    if (i < 0 || size_t(i) >= d->Colors.size()) {
        Debug::LogWarning(fmt::format("{}: no body colour {}", go->name, i));
        return;
    }
    // The index is recorded even when Car_Body is unset; the body colour is then the only part
    // skipped.
    d->Body_Color_value = i;
    if (pc->Car_Body) pc->Car_Body->setColor(d->Colors[size_t(i)]);
}

void Gearloft_Manager::SetCurrentCarWheel(int index) {
    buttonSound();
    GameObject* go = currentCar();
    auto* pc = go ? go->GetComponent<VL_Player_Car>() : nullptr;
    if (!pc) return;
    // A rim the car does not have would leave it on no wheels at all.
    if (!entry(pc->ary_FL_Tyres_Rims, index)) {
        Debug::LogWarning(fmt::format("{}: no rim {}", go->name, index));
        return;
    }
    // Data is optional here, unlike in SetCurrentCarColour: without it the rims still change, but
    // the choice is not recorded.
    if (VL_Player_Car_Data* d = pc->Player_Car_Data.get()) d->AllowRim_Value = index;
    // The front-left list stands for all four: it validates the index and sets the loop's length.
    // The lists must therefore match in length and order, or a longer one would keep rims that are
    // never hidden.
    const std::vector<Ref<GameObject>>* rims[] = {&pc->ary_FL_Tyres_Rims, &pc->ary_FR_Tyres_Rims,
                                                  &pc->ary_RL_Tyres_Rims, &pc->ary_RR_Tyres_Rims};
    // Every rim goes off before the chosen set goes on, so no wheel shows two. With five rims and
    // index 2, entries 0 to 4 are hidden on all four wheels and then entry 2 is shown on each.
    for (size_t j = 0; j < pc->ary_FL_Tyres_Rims.size(); ++j)
        for (const auto* wheel : rims) show(entry(*wheel, int(j)), false);
    for (const auto* wheel : rims) show(entry(*wheel, index), true);
}

void Gearloft_Manager::OnWheelReward(int index) {
    // The index is captured by value because the callback can run after this function has
    // returned. The shop is looked up only at that moment, so a shop that no longer exists is
    // simply skipped.
    ad_wrappers::Applovin_Show_Rewarded_Ad({this, [index] {
                                                if (auto shop = UpgardeShopConfig::Instance)
                                                    shop->AdStickers(index);
                                            }});
}

// Reads the value from the slider itself, so the handler takes no argument. Only the data is
// written here, not the wheels. UpdateKivexUi avoids triggering this handler, while
// SetDefaultValue depends on it being triggered.
void Gearloft_Manager::SetCurrentCarFrontCamber() {
    VL_Player_Car_Data* d = currentCarData();
    if (d && gamePlayUi.frontWheelCamber)
        d->Front_Camber_Value = gamePlayUi.frontWheelCamber->value();
}
void Gearloft_Manager::SetCurrentCarRearCamber() {
    VL_Player_Car_Data* d = currentCarData();
    if (d && gamePlayUi.backWheelCamber) d->Rear_Camber_Value = gamePlayUi.backWheelCamber->value();
}
void Gearloft_Manager::SetCurrentCarFrontSuspension() {
    VL_Player_Car_Data* d = currentCarData();
    if (d && gamePlayUi.frontWheelSuspension)
        d->FrontSuspension_Value = gamePlayUi.frontWheelSuspension->value();
}
void Gearloft_Manager::SetCurrentCarRearSuspension() {
    VL_Player_Car_Data* d = currentCarData();
    if (d && gamePlayUi.backWheelSuspension)
        d->RearSuspension_Value = gamePlayUi.backWheelSuspension->value();
}

// Back to the car's own set-up: the sliders move, and through their events the data follows.
void Gearloft_Manager::SetDefaultValue() {
    buttonSound();
    // The values come from the active vehicle rather than from the data, which already holds the
    // player's changes. There is one slider per axle, so the left wheel is read for each. Without
    // an active vehicle only the click is heard.
    VehicleController* v = VehicleController::activeVehicle.get();
    if (!v) return;
    const GamePlayUi& ui = gamePlayUi;
    if (auto s = ui.frontWheelCamber) s->setValue(v->camber(WheelSlot::FrontLeft));
    if (auto s = ui.backWheelCamber) s->setValue(v->camber(WheelSlot::RearLeft));
    if (auto s = ui.frontWheelSuspension) s->setValue(v->suspensionDistance(WheelSlot::FrontLeft));
    if (auto s = ui.backWheelSuspension) s->setValue(v->suspensionDistance(WheelSlot::RearLeft));
}

// The performance screen's reset button is wired to this; it resets nothing.
void Gearloft_Manager::SetDefaultPerformanceValue() {}

// ---- in and out of the car and the garage -------------------------------------------------------

void Gearloft_Manager::EnterCar() { StartCoroutine(EnterCarSequence()); }
void Gearloft_Manager::ExitCar() { StartCoroutine(ExitCarSequence()); }
// The sequence takes `pos` as a Ref by value, so it is held in the coroutine's frame across the
// waits.
void Gearloft_Manager::SpawnCAR(Transform* pos) { StartCoroutine(SpawnCarSequence(pos)); }
void Gearloft_Manager::ExitGarage(Transform* pos) { StartCoroutine(ExitGarageSequence(pos)); }

Routine Gearloft_Manager::EnterCarSequence() {
    show(FadeImg, true);
    show(playerCanvas, false);
    if (bike) {
        // The swap starts only after the cover has been up for two seconds, and the cover stays
        // one second more, so nothing is seen appearing or vanishing. The car branch keeps the
        // same three seconds.
        co_await WaitSeconds{2};
        show(PlayerArrow, false);
        show(BikeArrow, true);
        show(selectedCar(), false);
        show(bikeControler, true);
        show(gameplayManager_Player, false);
        show(selectedBike(bikes), true);
        co_await WaitSeconds{1};
        show(FadeImg, false);
    } else if (car) {
        // The car is fetched once and held, so a change of SelectedCar during the waits cannot
        // make the sequence hide one car and show another.
        Ref<GameObject> theCar = selectedCar();
        // Stays hidden while the player is in the car; ExitCarSequence shows it again.
        show(entryPoint(theCar.get()), false);
        co_await WaitSeconds{2};
        // This is the controller that SpawnCarSequence and ExitGarageSequence later stop and
        // start. No car gives null, and the engine start below is then skipped.
        driveController = theCar ? theCar->GetComponent<VehicleController>() : nullptr;
        show(PlayerArrow, false);
        show(driveArrow, true);
        show(theCar, false);
        show(driveRig, true);
        show(gameplayManager_Player, false);
        show(driveCanvas, true);
        // Hidden and shown again, so the car wakes up with the player in it.
        show(theCar, true);
        co_await WaitSeconds{1};
        // Comes one second after the car was shown again, so the engine is started on a car that
        // is already awake.
        if (driveController) driveController->StartEngine();
        show(FadeImg, false);
    }
}

Routine Gearloft_Manager::ExitCarSequence() {
    // Held for the whole sequence, so the entry point shown at the end belongs to the same car
    // that gave the player's pose.
    Ref<GameObject> theCar = selectedCar();
    show(FadeImg, true);
    show(driveCanvas, false);
    co_await WaitSeconds{1.5f};
    // The entry point's local pose is where the player stands, taken as a world pose.
    if (GameObject* seat = entryPoint(theCar.get()); seat && gameplayManager_Player)
        gameplayManager_Player->transform()->SetPositionAndRotation(
            seat->transform()->localPosition(), seat->transform()->localRotation());
    show(driveRig, false);
    if (gameplayManager_Player) {
        show(gameplayManager_Player, true);
        // An object under an inactive parent does not count as active, so showing the player alone
        // would not be enough if the parent had been switched off.
        if (Transform* parent = gameplayManager_Player->transform()->parent())
            parent->gameObject()->SetActive(true);
    }
    co_await WaitSeconds{2.5f};
    show(FadeImg, false);
    // The player's canvas and the car's entry point return one second after the cover lifts, five
    // seconds after the start (1.5 + 2.5 + 1).
    co_await WaitSeconds{1};
    show(playerCanvas, true);
    show(entryPoint(theCar.get()), true);
}

Routine Gearloft_Manager::SpawnCarSequence(Ref<Transform> pos) {
    if (car) {
        Ref<GameObject> theCar = selectedCar();
        show(FadeImg, true);
        show(driveCanvas, false);
        // The car is hidden and its engine stopped before it is moved, so it neither shows the
        // jump nor arrives under power.
        show(theCar, false);
        killEngine(driveController.get());
        co_await WaitSeconds{1};
        placeAt(theCar.get(), pos.get());
        show(theCar, true);
        // The freeze comes 2.5 seconds after the car reappears, which gives a dynamic body time to
        // settle on its wheels at the new spot; frozen at once, it would keep the exact pose it
        // was placed in.
        co_await WaitSeconds{2.5f};
        show(FadeImg, false);
        setKinematic(theCar.get(), true);
        co_await WaitSeconds{0.5f};
        // In the bay the body is a triangle surface that the painter's rays can read.
        setOutlineConvex(theCar.get(), false);
        show(driveRig, false);
    } else if (bike) {
        show(FadeImg, true);
        show(bikeControler, false);
        co_await WaitSeconds{1};
        // The bay shows the bike from PaintBikes at the same index as the ridden one, after
        // bikeControler has been hidden.
        show(selectedBike(PaintBikes), true);
        co_await WaitSeconds{2.5f};
        show(FadeImg, false);
    }
}

Routine Gearloft_Manager::ExitGarageSequence(Ref<Transform> pos) {
    // Held before the waits, so the car that is hidden is the one that is moved and shown again.
    Ref<GameObject> theCar = selectedCar();
    showAll({driveArrow, PlayerArrow, BikeArrow}, false);
    show(entryPoint(theCar.get()), false);
    if (car) {
        show(FadeImg, true);
        show(tunningShop, false);
        show(theCar, false);
        killEngine(driveController.get());
        co_await WaitSeconds{1};
        placeAt(theCar.get(), pos.get());
        // The car stays hidden for the full 3.5 seconds. After that its body is made dynamic and
        // its colliders convex before it is shown, so it appears ready for the road, and the
        // engine starts last.
        co_await WaitSeconds{2.5f};
        show(FadeImg, false);
        showAll({driveRig, driveCanvas}, true);
        setKinematic(theCar.get(), false);
        setOutlineConvex(theCar.get(), true);
        show(theCar, true);
        if (driveController) driveController->StartEngine();
    } else if (bike) {
        // Taken from `bikes`, the ridden ones, not from PaintBikes. It stays hidden for four
        // seconds (1 + 3) and is placed in between, so the move is not seen.
        Ref<GameObject> theBike = selectedBike(bikes);
        show(FadeImg, true);
        showAll({bikeControler, tunningShop}, false);
        show(theBike, false);
        co_await WaitSeconds{1};
        placeAt(theBike.get(), pos.get());
        co_await WaitSeconds{3};
        show(FadeImg, false);
        show(bikeControler, true);
        show(theBike, true);
    }
}

// ---- level flow ---------------------------------------------------------------------------------

void Gearloft_Manager::SpawnPlayer(Transform* pos) {
    // An index outside levelDatas only means that no level content is shown; the player is still
    // placed and shown.
    const int level = gameplayManager_SelectedLevel;
    if (level >= 0 && size_t(level) < levelDatas.size())
        show(levelDatas[size_t(level)].levels, true);
    // Placed before being shown, so the player does not appear at the old spot first.
    placeAt(gameplayManager_Player.get(), pos);
    showAll({gameplayManager_Environment, gameplayManager_Player}, true);
    show(driveRig, false);
    show(PlayerArrow, true);
    show(driveArrow, false);
}

void Gearloft_Manager::LoadScene(const std::string& sceneName) {
    StartCoroutine(LoadSceneSequence(sceneName));
}

// The name is taken by value because the coroutine outlives the call: LoadScene's reference can
// point to a temporary that is gone after the first wait.
Routine Gearloft_Manager::LoadSceneSequence(std::string sceneName) {
    std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync(sceneName);
    // Polls the load once per frame. The percentage is cut down, not rounded, so a progress of
    // 0.456 reads 45%, while the bar takes the fraction itself.
    while (!op->isDone) {
        if (auto label = mainMenuManager_LoadingText)
            label->text = fmt::format("{}%", int(op->progress * 100));
        if (auto bar = mainMenuManager_Loadingimage) bar->setFillAmount(op->progress);
        // Giving up the frame lets the load go on and the label redraw; without it the loop would
        // hold the thread.
        co_await NextFrame{};
    }
}

void Gearloft_Manager::Restart() {
    // Pause, LevelComplete and LevelFail leave the time scale at 0, so it is set back before the
    // scene is loaded again; otherwise the new scene could start frozen.
    Time::setTimeScale(1);
    LoadScene("GamePlay");
    buttonSound();
}

void Gearloft_Manager::Home() {
    Time::setTimeScale(1);
    LoadScene("MainMenu");
    buttonSound();
}

void Gearloft_Manager::Next() {
    Time::setTimeScale(1);
    // Saved before the load starts, so the choice is in place when the new scene reads it: playing
    // level 3 saves 4. The member itself does not change, and the sum stops at the largest int
    // instead of overflowing.
    Prefs().SetInt(Keys::SelectedLevel, saturatingAdd(gameplayManager_SelectedLevel, 1));
    LoadScene("GamePlay");
    buttonSound();
}

void Gearloft_Manager::Pause() {
    AudioListener::setVolume(0);
    Time::setTimeScale(0);
    buttonSound();
}

void Gearloft_Manager::Resume() {
    // The volume comes back before the click is played, so the click can be heard. Both values are
    // set to 1, not to whatever they were before Pause.
    AudioListener::setVolume(1);
    Time::setTimeScale(1);
    buttonSound();
}

// Touches only the time scale and leaves the volume alone, unlike Resume.
void Gearloft_Manager::ObjectiveOkBtn() {
    Time::setTimeScale(1);
    buttonSound();
}

void Gearloft_Manager::LevelComplete() {
    // Play stays frozen until a handler such as Next, Restart or Home sets the scale back to 1.
    Time::setTimeScale(0);
    const int level = gameplayManager_SelectedLevel;
    if (level >= 0 && size_t(level) < levelDatas.size()) {
        const int prize = levelDatas[size_t(level)].levelPrize;
        if (auto label = gameplayManager_GameCompleteCoinText) label->text = std::to_string(prize);
        // Adds to the saved total on every call, so this must run once per completed level: 1200
        // coins and a prize of 500 give 1700, and a second call would give 2200. The sum saturates
        // instead of wrapping to a negative total.
        Prefs().SetInt(Keys::TotalCoins, saturatingAdd(Prefs().GetInt(Keys::TotalCoins), prize));
    }
    // Only finishing the newest level moves the unlock on: with 3 stored, completing level 3
    // stores 4, while replaying level 1 leaves it at 3.
    if (Prefs().GetInt(Keys::TotalLevelUnlocked) == level)
        Prefs().SetInt(Keys::TotalLevelUnlocked, saturatingAdd(level, 1));
    if (auto sound = VL_SoundManager::instance) sound->playLevelCompleteSound(1);
}

// Stops time as LevelComplete does, but leaves coins and unlocked levels untouched.
void Gearloft_Manager::LevelFail() {
    Time::setTimeScale(0);
    if (auto sound = VL_SoundManager::instance) sound->playLevelFailSound(1);
}

// Returns the routine itself instead of starting it, unlike EnterCar. The two-second wait comes
// first because either outcome stops time; passing true pays the prize and may unlock a level.
Routine Gearloft_Manager::LevelComp_Fail(bool Comp) {
    co_await WaitSeconds{2};
    if (Comp)
        LevelComplete();
    else
        LevelFail();
}

}  // namespace gearloft
