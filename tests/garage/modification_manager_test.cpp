/*
 * Drives the garage manager through its shops, tabs, value bars, car and bike sequences and level
 * flow, then reads the result from UI objects, the car's data, stored preferences and the clock.
 * Operations are called directly or through the reflection registry under their registered names.
 * Most tests bring the garage up with arrive() and then openUi(), while those that change a car
 * start from driveCarZero(). Timed sequences are stepped with Engine::runFor, with checks placed
 * just before and just after the moment a change is due. Sounds are checked as differences of a
 * running click count, so earlier clicks do not matter.
 */
#include "garage/modification_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/vehicles/vehicle_controller.h"
#include "tests/core/vector_near.h"
#include "tests/garage/garage_fixture.h"

using namespace eng;
using namespace gearloft;
using eng::testing::expectNear;
using gearloft::testing::GarageTest;
using gearloft::testing::RecordingPivot;

REGISTER(RecordingPivot);

namespace {

using Row = std::vector<Ref<GameObject>> GamePlayUi::*;

// Finds the operation by its registered spelling, so a name such as "PLateSelect" must match
// letter for letter. The assertion leaves only this helper when the lookup fails; the calling test
// then goes on with nothing called.
void call(const char* op, Arg arg = {}) {
    const MethodInfo* m = Registry::find("Gearloft_Manager")->method(op);
    ASSERT_TRUE(m) << op;
    m->call(Gearloft_Manager::Instance.get(), arg);
}

// Which of a highlight row are shown.
std::vector<bool> lit(Row row) {
    // The result has one entry per highlight, in row order, so comparing it with only(k, n) checks
    // the lit tab and the dark ones at once.
    std::vector<bool> out;
    for (const auto& h : Gearloft_Manager::Instance->gamePlayUi.*row)
        out.push_back(h->activeSelf());
    return out;
}

// The pattern expected of a row with one lit tab: only(0, 4) is true, false, false, false. The
// index must be below n, because v[k] is not range checked.
std::vector<bool> only(size_t k, size_t n) {
    std::vector<bool> v(n, false);
    v[k] = true;
    return v;
}

class ModificationManagerTest : public GarageTest {
protected:
    // Holds references to the UI's own objects, so switching one on or off through the returned
    // list changes the real shop.
    std::vector<Ref<GameObject>> shops() {
        return {ui().paintShop, ui().upgradeShop, ui().tunningShop, ui().performanceShop,
                ui().stickerShop};
    }
    // Turns on the shops, the menu and the highlights before an operation runs. A shop or tab
    // found dark afterwards was therefore turned off by that operation and not left dark by an
    // earlier one. The sticker shop has no row of tabs to light.
    void showEverything() {
        for (auto& s : shops()) s->SetActive(true);
        ui().menu->SetActive(true);
        for (Row row : {&GamePlayUi::paintShopSelectBtns, &GamePlayUi::upgradeShopSelectBtns,
                        &GamePlayUi::tunningShopSelectBtns, &GamePlayUi::performanceShopSelectBtns})
            for (auto& h : ui().*row) h->SetActive(true);
    }
};

TEST_F(ModificationManagerTest, SelectedCarIsTheMenusChoice) {
    // The choice is stored before the garage comes up, so the 1 read below comes from the
    // preference the menu writes.
    Prefs().SetInt("SelectedGun", 1);
    arrive();
    openUi();
    EXPECT_EQ(garage().SelectedCar, 1);
    EXPECT_EQ(garage().gameManager.get(), Gamemanager::instance.get());
}

TEST_F(ModificationManagerTest, EachShopOpensAloneOnItsFirstTabAndGoesBackToTheHub) {
    arrive();
    openUi();
    // One row per shop. Pointers to members let the same loop body reach each shop and its tab
    // row.
    struct Case {
        const char* open;
        const char* back;  // null: the sticker shop has none
        Ref<GameObject> GamePlayUi::*shop;
        Row tabs;  // null: no tabs
        int openClicks, backClicks;
    };
    // The click counts differ between shops: the paint shop opens silently and clicks on the way
    // back, while the performance shop clicks on opening and goes back silently. A shared handler
    // for all shops would have to keep these differences.
    const Case cases[] = {
        {"OpenPaintShop", "PaintBack", &GamePlayUi::paintShop, &GamePlayUi::paintShopSelectBtns, 0,
         1},
        {"OpenUpgradeShop", "UpgradeShopBack", &GamePlayUi::upgradeShop,
         &GamePlayUi::upgradeShopSelectBtns, 1, 1},
        {"OpenTunningShop", "TunningShopBack", &GamePlayUi::tunningShop,
         &GamePlayUi::tunningShopSelectBtns, 1, 1},
        {"OpenPerformanceShop", "PerformanceShopBack", &GamePlayUi::performanceShop,
         &GamePlayUi::performanceShopSelectBtns, 1, 0},
        {"OpenStickerShop", nullptr, &GamePlayUi::stickerShop, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        showEverything();
        int before = clicks();
        call(c.open);
        EXPECT_EQ(clicks() - before, c.openClicks);
        // Compares each shop's state with whether it is the one asked for, so this fails both when
        // the wanted shop stays closed and when a second one stays open.
        for (auto& s : shops()) EXPECT_EQ(s->activeSelf(), s == ui().*c.shop) << s->name;
        EXPECT_FALSE(ui().menu->activeSelf());
        // The expected pattern takes its length from the scene's own row, so adding tabs to a shop
        // needs no change here.
        if (c.tabs) {
            EXPECT_EQ(lit(c.tabs), only(0, (ui().*c.tabs).size()));
        }
        // The sticker shop's row ends here with its shop still open; the next showEverything()
        // would set a known state again.
        if (!c.back) continue;
        before = clicks();
        call(c.back);
        EXPECT_EQ(clicks() - before, c.backClicks);
        EXPECT_FALSE((ui().*c.shop)->activeSelf());
        EXPECT_TRUE(ui().menu->activeSelf());
    }
}

TEST_F(ModificationManagerTest, TabsShowTheirContentAndOneHighlight) {
    arrive();
    openUi();
    using Obj = Ref<GameObject> GamePlayUi::*;
    // k is the highlight that should stay lit. The two lists name the content that the tab must
    // turn on and turn off, and either may be empty.
    struct Case {
        const char* op;
        Row row;
        size_t k;
        std::vector<Obj> shown, hidden;
        bool sound;
    };
    const Row paint = &GamePlayUi::paintShopSelectBtns,
              upgrade = &GamePlayUi::upgradeShopSelectBtns,
              tuning = &GamePlayUi::tunningShopSelectBtns,
              perf = &GamePlayUi::performanceShopSelectBtns;
    // The sticker tab is the one paint tab that hides the paint selection. The brake and torque
    // tabs make no click, unlike the top speed tab beside them.
    const Case cases[] = {
        {"BodyPaintSelect", paint, 0, {&GamePlayUi::paintSelection}, {}, true},
        {"WheelPaintSelect", paint, 1, {&GamePlayUi::paintSelection}, {}, true},
        {"StickerPaintSelect", paint, 2, {}, {&GamePlayUi::paintSelection}, true},
        {"GlassPaintSelect", paint, 3, {&GamePlayUi::paintSelection}, {}, true},
        {"WheelSelect",
         upgrade,
         0,
         {&GamePlayUi::wheelSelection},
         {&GamePlayUi::plateSelection},
         true},
        {"PLateSelect",
         upgrade,
         1,
         {&GamePlayUi::plateSelection},
         {&GamePlayUi::wheelSelection},
         true},
        {"CamberSelect", tuning, 0, {&GamePlayUi::camber}, {&GamePlayUi::Suspension}, true},
        {"susPensionSelect", tuning, 1, {&GamePlayUi::Suspension}, {&GamePlayUi::camber}, true},
        {"TopSpeedSelect",
         perf,
         0,
         {&GamePlayUi::topSpeedSelection},
         {&GamePlayUi::brakeSelection, &GamePlayUi::torqueSelection},
         true},
        {"BrakeSelect",
         perf,
         1,
         {&GamePlayUi::brakeSelection},
         {&GamePlayUi::topSpeedSelection, &GamePlayUi::torqueSelection},
         false},
        {"TorqueSelect",
         perf,
         2,
         {&GamePlayUi::torqueSelection},
         {&GamePlayUi::topSpeedSelection, &GamePlayUi::brakeSelection},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        showEverything();
        // Each content object starts in the opposite of its expected state, so a handler that
        // leaves it alone fails. This has to follow showEverything(), which sets up the rows and
        // shops.
        for (Obj o : c.shown) (ui().*o)->SetActive(false);
        for (Obj o : c.hidden) (ui().*o)->SetActive(true);
        const int before = clicks();
        call(c.op);
        EXPECT_EQ(lit(c.row), only(c.k, (ui().*c.row).size()));
        for (Obj o : c.shown) EXPECT_TRUE((ui().*o)->activeSelf());
        for (Obj o : c.hidden) EXPECT_FALSE((ui().*o)->activeSelf());
        EXPECT_EQ(clicks() - before, c.sound ? 1 : 0);
    }

    // A scene with fewer tabs than a handler names: the tabs it has go dark, nothing breaks.
    ui().paintShopSelectBtns.resize(2);
    // The glass tab is index 3 and the row now has two entries, so both go dark and none is lit.
    garage().GlassPaintSelect();
    EXPECT_EQ(lit(&GamePlayUi::paintShopSelectBtns), (std::vector<bool>{false, false}));
    // Entering the menu as a car also hides the sticker tab at index 2, which the shortened row
    // does not have either.
    garage().EnterTunningShop();
    EXPECT_TRUE(ui().menu->activeSelf());
}

TEST_F(ModificationManagerTest, EnteringTheGarageMenuByCarOrByBike) {
    arrive();
    openUi();
    // A highlight is a child of its tab button, so the parent is the whole button. The garage
    // hides unavailable tabs by the button and marks the chosen one by the highlight, and the two
    // are checked separately.
    auto button = [](size_t k) {
        return ui().paintShopSelectBtns[k]->transform()->parent()->gameObject();
    };
    auto& pivot = *comp<RecordingPivot>("GaragePivot");

    // The objects that entering as a car should show are switched off first, so finding them on
    // proves the call did it.
    ui().menu->SetActive(false);
    ui().carPaintBack->SetActive(false);
    int before = clicks();
    garage().EnterTunningShop();
    EXPECT_TRUE(ui().menu->activeSelf());
    EXPECT_TRUE(ui().carPaintBack->activeSelf());
    EXPECT_FALSE(ui().bikePaintBack->activeSelf());
    EXPECT_FALSE(button(2)->activeSelf()) << "no sticker tab for a car";
    EXPECT_TRUE(button(0)->activeSelf());
    EXPECT_EQ(clicks(), before);
    EXPECT_TRUE(pivot.moves.empty());

    // The two flags choose the branch in EnterTunningShop. Lighting everything afterwards makes
    // the bike branch prove that it closes the menu and the other shops.
    garage().car = false;
    garage().bike = true;
    showEverything();
    before = clicks();
    garage().EnterTunningShop();
    EXPECT_TRUE(ui().paintShop->activeSelf());
    for (auto& s :
         {ui().upgradeShop, ui().tunningShop, ui().performanceShop, ui().stickerShop, ui().menu})
        EXPECT_FALSE(s->activeSelf()) << s->name;
    // A bike keeps only the body paint tab: of the four buttons, the first remains, and the wheel,
    // sticker and glass ones are hidden.
    EXPECT_EQ((std::vector<bool>{button(0)->activeSelf(), button(1)->activeSelf(),
                                 button(2)->activeSelf(), button(3)->activeSelf()}),
              (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(lit(&GamePlayUi::paintShopSelectBtns), only(0, 4));
    EXPECT_FALSE(ui().carPaintBack->activeSelf());
    EXPECT_TRUE(ui().bikePaintBack->activeSelf());
    // The car branch left the recorder empty, so this single entry is the bike branch's one move
    // of the pivot.
    EXPECT_EQ(pivot.moves, std::vector<int>{2});
    EXPECT_EQ(clicks() - before, 1);

    // Neither: nothing.
    garage().bike = false;
    // The menu is dark before the call, so staying dark shows that no branch ran.
    ui().menu->SetActive(false);
    garage().EnterTunningShop();
    EXPECT_FALSE(ui().menu->activeSelf());
}

// ---- values on the car ----------------------------------------------------------------------

TEST_F(ModificationManagerTest, BarsStoreOnTheCarAndComeBackWhenTheGarageOpens) {
    driveCarZero();
    auto fill = [](const Ref<Image>& bar) { return bar->fillAmount(); };
    const int before = clicks();
    // The bar's fraction is stored a thousand times larger: 0.3 becomes a speed of 300, and 0.6 a
    // brake power of 600. Each setter makes one click.
    garage().SetTopSpeed(0.3f);
    garage().Setbrake(0.6f);
    EXPECT_EQ(clicks() - before, 2);
    EXPECT_FLOAT_EQ(fill(ui().topSpeedFillAmount), 0.3f);
    EXPECT_FLOAT_EQ(data(0).speed, 300);
    EXPECT_FLOAT_EQ(data(0).Break_Power, 600);

    // Torque moves its bar and nothing else.
    garage().SetTorque(0.8f);
    EXPECT_FLOAT_EQ(fill(ui().torqueFillAmount), 0.8f);
    EXPECT_FLOAT_EQ(data(0).speed, 300);
    EXPECT_FLOAT_EQ(data(0).Break_Power, 600);

    // The data is changed behind the UI's back and the bars are moved to wrong places. Only
    // reading the car's data again on opening can bring the right values back.
    data(0).Front_Camber_Value = 2;
    data(0).Rear_Camber_Value = -1;
    ui().topSpeedFillAmount->setFillAmount(1);
    ui().brakeFillAmount->setFillAmount(0);
    // Switching the UI object off and on is what opening the garage again amounts to here. The
    // bars then divide by a thousand, so the stored 300 gives 0.3 again.
    obj("GarageUI")->SetActive(false);
    obj("GarageUI")->SetActive(true);
    EXPECT_FLOAT_EQ(fill(ui().topSpeedFillAmount), 0.3f);
    EXPECT_FLOAT_EQ(fill(ui().brakeFillAmount), 0.6f);
    EXPECT_FLOAT_EQ(ui().frontWheelCamber->value(), 2);
    EXPECT_FLOAT_EQ(ui().backWheelCamber->value(), -1);
    // This test did not touch the suspension, so the sliders show the values the car began with.
    EXPECT_FLOAT_EQ(ui().frontWheelSuspension->value(), 0.2f);
    EXPECT_FLOAT_EQ(ui().backWheelSuspension->value(), 0.25f);
}

// Showing the car's values does not change them, even where a slider's range is narrower.
TEST_F(ModificationManagerTest, OpeningTheGarageLeavesTheCarsDataAsItWas) {
    own(0);
    arrive();
    getInto(0);
    // It must be set before the UI opens. The slider clamps 9 to 5, and if that move were passed
    // on as a player's change, the stored 9 would be overwritten with 5.
    data(0).Front_Camber_Value = 9;  // the slider goes to 5
    openUi();
    EXPECT_FLOAT_EQ(ui().frontWheelCamber->value(), 5);
    EXPECT_FLOAT_EQ(data(0).Front_Camber_Value, 9);
}

TEST_F(ModificationManagerTest, SlidersWriteTheCarsDataAndTheDefaultsComeFromItsWheels) {
    driveCarZero();
    // Moving a slider is enough to store its value; no separate confirmation is called.
    ui().frontWheelCamber->setValue(3);
    ui().backWheelCamber->setValue(-2);
    ui().frontWheelSuspension->setValue(0.4f);
    ui().backWheelSuspension->setValue(0.45f);
    EXPECT_FLOAT_EQ(data(0).Front_Camber_Value, 3);
    EXPECT_FLOAT_EQ(data(0).Rear_Camber_Value, -2);
    EXPECT_FLOAT_EQ(data(0).FrontSuspension_Value, 0.4f);
    EXPECT_FLOAT_EQ(data(0).RearSuspension_Value, 0.45f);

    VehicleController& v = controller("Cars/Car0");
    // Ensures that the controller changed below is the active vehicle. Without this, a failure of
    // the defaults could just mean that another car's wheels were read.
    ASSERT_EQ(VehicleController::activeVehicle.get(), &v);
    // The values given to the wheels all differ from those the sliders stored, such as 1 against a
    // stored 3, so the data can match them only if SetDefaultValue copied them over.
    v.SetFrontCamber(1);
    v.SetRearCamber(0.5f);
    v.SetFrontSuspension(0.3f);
    v.SetRearSuspension(0.35f);
    const int before = clicks();
    garage().SetDefaultValue();
    EXPECT_EQ(clicks() - before, 1);
    EXPECT_FLOAT_EQ(data(0).Front_Camber_Value, 1);
    EXPECT_FLOAT_EQ(data(0).Rear_Camber_Value, 0.5f);
    EXPECT_FLOAT_EQ(data(0).FrontSuspension_Value, 0.3f);
    EXPECT_FLOAT_EQ(data(0).RearSuspension_Value, 0.35f);

    // Without a current car the sliders move alone.
    gm().currentCar.reset();
    // The slider moves to -4, but with no current car there is nowhere to store it, so car 0 keeps
    // the 1 from the defaults. The speed bar likewise still moves.
    ui().frontWheelCamber->setValue(-4);
    EXPECT_FLOAT_EQ(data(0).Front_Camber_Value, 1);
    garage().SetTopSpeed(0.5f);
    EXPECT_FLOAT_EQ(ui().topSpeedFillAmount->fillAmount(), 0.5f);
}

TEST_F(ModificationManagerTest, ColourAndRimsOfTheCurrentCarAndIndexesItHasNot) {
    driveCarZero();
    auto* paint = comp<VL_Player_Car>("Cars/Car0")->Car_Body.get();
    // Colour 0 is checked through the body material itself as well as the stored index, because
    // the choice has to be both seen and kept.
    garage().SetCurrentCarColour(0);
    EXPECT_EQ(data(0).Body_Color_value, 0);
    EXPECT_EQ(paint->color().r, 1);
    EXPECT_EQ(paint->color().b, 0);

    garage().SetCurrentCarWheel(0);
    EXPECT_EQ(data(0).AllowRim_Value, 0);
    // Each wheel carries one object per rim, named by wheel and rim number. Rim 0 means FL0 is
    // shown and FL1 hidden, and the same on the other three wheels.
    for (const char* w : {"FL", "FR", "RL", "RR"}) {
        EXPECT_TRUE(shown(std::string("Cars/Car0/") + w + "0")) << w;
        EXPECT_FALSE(shown(std::string("Cars/Car0/") + w + "1")) << w;
    }

    // A button for a colour or rim the car does not have changes nothing.
    const int before = clicks();
    // The car has two colours and two rims, so 2 is one past the end and -1 is before the start.
    // The click still sounds for each of the three refused calls, while data, paint and rims stay
    // as they were.
    garage().SetCurrentCarColour(2);
    garage().SetCurrentCarColour(-1);
    garage().SetCurrentCarWheel(2);
    EXPECT_EQ(clicks() - before, 3);
    EXPECT_EQ(data(0).Body_Color_value, 0);
    EXPECT_EQ(paint->color().r, 1);
    EXPECT_EQ(data(0).AllowRim_Value, 0);
    EXPECT_TRUE(shown("Cars/Car0/RR0"));
    EXPECT_TRUE(Logger::contains("Car0: no body colour 2"));
    EXPECT_TRUE(Logger::contains("Car0: no rim 2"));
    EXPECT_EQ(data(1).Body_Color_value, 1) << "other cars keep theirs";
}

// ---- sequences -------------------------------------------------------------------------------

TEST_F(ModificationManagerTest, GettingIntoTheGarageCarBehindTheFade) {
    arrive();
    openUi();
    garage().SelectedCar = 1;
    VehicleController& car = controller("DriveCars/DriveCar1");
    // With the engine stopped beforehand, finding it running at the end shows that the sequence
    // started it.
    car.KillEngine();
    garage().EnterCar();
    EXPECT_TRUE(shown("GarageFade"));
    EXPECT_FALSE(shown("PlayerCanvas"));
    EXPECT_FALSE(shown("DriveCars/DriveCar1/Entry"));
    // The change of player for car happens behind the fade at about two seconds: nothing has moved
    // at 1.9, and all of it has at 2.05.
    Engine::runFor(1.9);
    EXPECT_FALSE(garage().driveController);
    EXPECT_TRUE(shown("PlayerArrow"));
    Engine::runFor(0.15);
    EXPECT_EQ(garage().driveController.get(), &car);
    EXPECT_FALSE(shown("PlayerArrow"));
    EXPECT_TRUE(shown("DriveArrow"));
    EXPECT_TRUE(shown("DriveRig"));
    EXPECT_TRUE(shown("DriveCanvas"));
    EXPECT_TRUE(shown("DriveCars/DriveCar1"));
    EXPECT_FALSE(shown("Player"));
    // The engine waits for the fade to end. It is still off just after the swap, and by 3.05
    // seconds it runs and the screen is clear.
    EXPECT_FALSE(car.engineRunning());
    EXPECT_TRUE(shown("GarageFade"));
    Engine::runFor(1);
    EXPECT_TRUE(car.engineRunning());
    EXPECT_FALSE(shown("GarageFade"));

    // Out again: the player stands at the entry point's local pose, taken as a world pose.
    garage().ExitCar();
    EXPECT_FALSE(shown("DriveCanvas"));
    // On the way out the swap is done by 1.55 seconds, with the fade still up, so the player is
    // not seen jumping to the new place.
    Engine::runFor(1.55);
    expectNear(position("Player"), {1.5f, 0, 0.5f});
    EXPECT_NEAR(obj("Player")->transform()->eulerAngles().y, 90, 0.01f);
    EXPECT_FALSE(shown("DriveRig"));
    EXPECT_TRUE(shown("Player"));
    EXPECT_TRUE(shown("GarageFade"));
    // The fade is gone by 4.05 seconds, but the player's canvas and the car's entry point come
    // back only in the following second.
    Engine::runFor(2.5);
    EXPECT_FALSE(shown("GarageFade"));
    EXPECT_FALSE(shown("PlayerCanvas"));
    Engine::runFor(1);
    EXPECT_TRUE(shown("PlayerCanvas"));
    EXPECT_TRUE(shown("DriveCars/DriveCar1/Entry"));
}

// Bikes are chosen by the car index modulo 9; a car index the garage has no car for leaves
// the cars alone instead of reaching past the list.
TEST_F(ModificationManagerTest, BikeForTheIndexModuloNineAndIndexesWithoutACar) {
    arrive();
    openUi();
    struct Case {
        int selected;
        const char* bike;
    };
    // Index 9 gives bike 0, since 9 modulo 9 is 0, and both 10 and 1 give bike 1.
    for (const Case& c : {Case{9, "GarageBikes/Bike0"}, Case{10, "GarageBikes/Bike1"},
                          Case{1, "GarageBikes/Bike1"}}) {
        SCOPED_TRACE(c.selected);
        for (const char* b : {"GarageBikes/Bike0", "GarageBikes/Bike1"}) obj(b)->SetActive(false);
        garage().car = false;
        garage().bike = true;
        garage().SelectedCar = c.selected;
        garage().EnterCar();
        Engine::runFor(2.05);
        EXPECT_TRUE(shown(c.bike));
        EXPECT_TRUE(shown("BikeRig"));
        EXPECT_TRUE(shown("BikeArrow"));
        // Car 1 is hidden only when the index names it. For 9 and 10 the garage has no such car,
        // so the cars stay as they are.
        EXPECT_EQ(shown("DriveCars/DriveCar1"), c.selected != 1);
        Engine::runFor(1);
        EXPECT_FALSE(shown("GarageFade"));
        // Puts back the car that the index 1 case hides, so the checks after the loop begin with
        // both cars shown.
        obj("DriveCars/DriveCar1")->SetActive(true);
    }

    garage().car = true;
    garage().bike = false;
    garage().SelectedCar = 9;
    garage().EnterCar();
    garage().SpawnCAR(obj("Garage/Bay")->transform());
    garage().ExitGarage(obj("Garage/Exit")->transform());
    // With a real car these three sequences are over after roughly three, four and three and a
    // half seconds, so five seconds leave time for a late step to show itself.
    Engine::runFor(5);
    EXPECT_FALSE(garage().driveController);
    EXPECT_TRUE(shown("DriveCars/DriveCar0"));
    EXPECT_TRUE(shown("DriveCars/DriveCar1"));
    EXPECT_FALSE(shown("GarageFade"));
}

TEST_F(ModificationManagerTest, TheCarIntoTheBayAndBackOnTheRoad) {
    arrive();
    openUi();
    garage().EnterCar();
    // Lets the whole entering sequence finish, so that the engine runs and can be seen to stop
    // when the car goes into the bay.
    Engine::runFor(3.1);
    VehicleController& car = controller("DriveCars/DriveCar0");
    auto* outline = comp<MeshCollider>("DriveCars/DriveCar0/Outline");
    ASSERT_TRUE(car.engineRunning());

    Transform* bay = obj("Garage/Bay")->transform();
    garage().SpawnCAR(bay);
    EXPECT_TRUE(shown("GarageFade"));
    EXPECT_FALSE(shown("DriveCanvas"));
    EXPECT_FALSE(shown("DriveCars/DriveCar0"));
    EXPECT_FALSE(car.engineRunning());
    // The car is hidden at once, moved, and shown at the bay within about a second, all under the
    // fade.
    Engine::runFor(1.05);
    EXPECT_TRUE(shown("DriveCars/DriveCar0"));
    expectNear(flat(position("DriveCars/DriveCar0")), flat(bay->position()), 0.05f);
    Engine::runFor(2.5);
    EXPECT_FALSE(shown("GarageFade"));
    // The order matters: the body is already kinematic while the outline is still convex, and the
    // outline turns non-convex only half a second later, together with the rig going off.
    EXPECT_TRUE(body("DriveCars/DriveCar0").isKinematic());
    EXPECT_TRUE(outline->convex());
    EXPECT_TRUE(shown("DriveRig"));
    Engine::runFor(0.5);
    EXPECT_FALSE(outline->convex());
    EXPECT_FALSE(shown("DriveRig"));

    Transform* exit = obj("Garage/Exit")->transform();
    garage().ExitGarage(exit);
    EXPECT_FALSE(shown("DriveCars/DriveCar0/Entry"));
    EXPECT_FALSE(shown("DriveArrow"));
    EXPECT_FALSE(shown("GarageUI/TuningShop"));
    EXPECT_FALSE(shown("DriveCars/DriveCar0"));
    EXPECT_TRUE(shown("GarageFade"));
    // The car already stands at the exit but stays hidden until the fade ends, the reverse of the
    // way into the bay, where it is shown while the fade is still up.
    Engine::runFor(1.05);
    expectNear(flat(position("DriveCars/DriveCar0")), flat(exit->position()), 0.05f);
    EXPECT_FALSE(shown("DriveCars/DriveCar0"));
    Engine::runFor(2.5);
    EXPECT_FALSE(shown("GarageFade"));
    EXPECT_TRUE(shown("DriveCars/DriveCar0"));
    EXPECT_TRUE(shown("DriveRig"));
    EXPECT_TRUE(shown("DriveCanvas"));
    // Leaving undoes the parked state: the body moves freely again, the outline is convex again,
    // and the engine, rig and canvas are back.
    EXPECT_FALSE(body("DriveCars/DriveCar0").isKinematic());
    EXPECT_TRUE(outline->convex());
    EXPECT_TRUE(car.engineRunning());
}

// ---- level flow ------------------------------------------------------------------------------

TEST_F(ModificationManagerTest, LevelCompleteAddsThePrizeAndUnlocksOnlyFromTheTop) {
    // Finishing the highest unlocked level opens the next, so 1 of 1 gives 2. Replaying level 1
    // with 3 unlocked leaves 3 but still pays the 250.
    struct Case {
        int unlocked, selected, expectUnlocked, prize;
    };
    // The last: a level the scene has no record for pays nothing and still counts.
    for (const Case& c : {Case{1, 1, 2, 250}, Case{3, 1, 3, 250}, Case{5, 5, 6, 0}}) {
        SCOPED_TRACE(c.unlocked);
        // Each case ends with the clock stopped and coins added, so the next one needs a clean
        // start.
        freshStart();
        arrive();
        openUi();
        setCoins(100);
        Prefs().SetInt("TotalLevelUnlocked", c.unlocked);
        garage().gameplayManager_SelectedLevel = c.selected;
        call("LevelComp_Fail", true);
        // Nothing is paid at the moment of the call; the prize, the unlock and the stopped clock
        // come about two seconds later.
        EXPECT_EQ(coins(), 100);
        Engine::runFor(2.05);
        EXPECT_EQ(coins(), 100 + c.prize);
        EXPECT_EQ(Prefs().GetInt("TotalLevelUnlocked"), c.expectUnlocked);
        EXPECT_EQ(comp<Text>("Labels/Prize")->text, c.prize ? "250" : "");
        EXPECT_EQ(Time::timeScale(), 0);
    }
}

TEST_F(ModificationManagerTest, FailingPausingAndLeavingTheLevel) {
    arrive();
    openUi();
    setCoins(100);
    // False means the level was failed: the clock stops after the same delay, but the coins stay
    // at 100. The objective's button then starts the clock again.
    call("LevelComp_Fail", false);
    Engine::runFor(2.05);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(coins(), 100);
    garage().ObjectiveOkBtn();
    EXPECT_EQ(Time::timeScale(), 1);

    garage().Pause();
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(AudioListener::volume(), 0);
    garage().Resume();
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(AudioListener::volume(), 1);

    // The next level: its number stored, the loading label counting up, the scene again.
    garage().gameplayManager_SelectedLevel = 4;
    // Next is pressed with the clock stopped, as a finished level leaves it, so it has to set the
    // scale back to 1 itself.
    Time::setTimeScale(0);
    garage().Next();
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(Prefs().GetInt("SelectedLevel"), 5);
    // These references turn false once the scene that owns the labels is gone. The loop below uses
    // that to stop at the reload.
    Ref<Text> loading = comp<Text>("Labels/Loading");
    Ref<Image> bar = comp<Image>("Labels/LoadingBar");
    std::vector<int> seen;
    for (int i = 0; i < 10 && loading; ++i) {
        ASSERT_EQ(loading->text.back(), '%');
        seen.push_back(std::stoi(loading->text));
        // The label shows whole percents and the bar a fraction, so the two may differ by up to
        // one percent through rounding.
        EXPECT_NEAR(bar->fillAmount() * 100, seen.back(), 1);
        frame();
    }
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The count starts at 0 and passes 50, but the scene is replaced before the label reaches 100.
    EXPECT_GT(seen.back(), 50);
    EXPECT_LT(seen.back(), 100);
    EXPECT_FALSE(loading) << "the scene was loaded again";
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Gameplay");

    frame();
    // The singleton is cleared before the reloaded scene's garage UI is switched on, and Home is
    // then tried on that scene.
    Gearloft_Manager::Instance.reset();
    obj("GarageUI")->SetActive(true);
    garage().Home();
    Engine::runFor(0.2);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
}

}  // namespace
