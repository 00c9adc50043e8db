/*
 * Checks what the player, cars and traffic meet in the world: test-drive spots, checkpoints, the
 * garage gate, the house, car data files and the stunt timer. InteractablesTest builds bare
 * objects on the physics fixture, while the later fixtures use the full open-world scene and move
 * the player or a vehicle into trigger volumes. Random choices are repeated over many seeds, with
 * the engine reset before each, and the outcomes are compared with the set that may occur. Delays
 * are tested by stepping to just before and just after the moment they end.
 */
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/vehicles/waypoint_follower.h"
#include "tests/core/vector_near.h"
#include "tests/physics/physics_fixture.h"
#include "tests/world/open_world_fixture.h"
#include "world/checkpoint.h"
#include "world/player_house.h"
#include "world/test_drive.h"
#include "world/traffic.h"

using namespace eng;
using namespace gearloft;
using gearloft::testing::OpenWorldTest;
using gearloft::testing::RecordingGarage;

namespace {

// ---- components that stand alone ----------------------------------------------------------------

class InteractablesTest : public eng::testing::PhysicsTest {
protected:
    // Stored values last longer than a test's objects, so they are cleared on both sides of each
    // test.
    void SetUp() override {
        PhysicsTest::SetUp();
        Prefs().DeleteAll();
    }
    void TearDown() override {
        Prefs().DeleteAll();
        // Undoes the seeds set by the tests, so that later ones do not inherit a fixed sequence.
        Random::reset();
        PhysicsTest::TearDown();
    }
    // An inactive object with `n` children, each a list entry.
    static std::vector<Ref<GameObject>> children(GameObject* parent, int n) {
        std::vector<Ref<GameObject>> out;
        for (int i = 0; i < n; ++i) {
            // Names repeat when one parent gets two lists, as Spot does for cars and effects. The
            // tests go by position in the list, never by name.
            GameObject* c = Engine::createObject(parent->name + std::to_string(i));
            c->transform()->SetParent(parent->transform());
            out.push_back(c);
        }
        return out;
    }
    // Gives the positions of the entries that are switched on, in rising order. It reads each
    // object's own flag, so a hidden parent makes no difference.
    static std::vector<int> shownOf(const std::vector<Ref<GameObject>>& list) {
        std::vector<int> out;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->activeSelf()) out.push_back(int(i));
        return out;
    }
};

TEST_F(InteractablesTest, TestDriveSpotOffersALockedCarWhenThereIsOne) {
    struct Case {
        const char* name;
        std::vector<int> stored;  // "CurrentGun" + i
        int totalUnlocked;
        std::set<int> offered;  // cars that may be shown; empty: none
    };
    // A stored 0 is a locked car and 1 an owned one. The total comes first: when it equals the
    // number of cars, any car may be shown, even car 1 in the third case, whose stored value is 0.
    // In the last case the total is 3 of 4 but no value is 0, so there is nothing to draw and no
    // car appears.
    const Case cases[] = {
        {"one locked", {1, 1, 0, 1}, 3, {2}},
        {"all owned", {1, 1, 1, 1}, 4, {0, 1, 2, 3}},
        {"count says all owned", {1, 0, 1, 1}, 4, {0, 1, 2, 3}},
        {"a value never stored", {1, 2, 1, 1}, 3, {}},
    };
    for (const Case& c : cases) {
        for (int seed = 0; seed < 12; ++seed) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            Engine::reset();
            Logger::clear();
            Random::InitState(seed);
            for (size_t i = 0; i < c.stored.size(); ++i)
                Prefs().SetInt("CurrentGun" + std::to_string(i), c.stored[i]);
            Prefs().SetInt("totalCarsUnlocked", c.totalUnlocked);
            GameObject* spot = Engine::createObject("Spot");
            // Inactive while the lists are filled; the handler makes its choice when the spot is
            // switched on below, and by then it needs them complete.
            spot->SetActive(false);
            auto* handler = spot->AddComponent<VL_DummyCar_Handler>();
            handler->ary_cars = children(spot, 4);
            handler->ary_particles = children(spot, 2);
            // Cars start on and effects start off, so the test sees both kinds of work: hiding the
            // cars that were not chosen and showing one effect.
            for (auto& car : handler->ary_cars) car->SetActive(true);
            for (auto& effect : handler->ary_particles) effect->SetActive(false);
            spot->SetActive(true);
            const std::vector<int> shownCars = shownOf(handler->ary_cars);
            if (c.offered.empty()) {
                EXPECT_TRUE(shownCars.empty());
            } else {
                ASSERT_EQ(shownCars.size(), 1u);
                EXPECT_EQ(shownCars[0], handler->dummyindex);
                EXPECT_TRUE(c.offered.count(shownCars[0]));
            }
            // An owned car is shown only when no locked one is left to draw, and says so.
            const bool ownedShown = !shownCars.empty() && c.stored[size_t(shownCars[0])] == 1;
            // The message follows the stored value of the drawn car and not the total. In the
            // third case a draw of car 0, 2 or 3 logs it, while car 1, stored as 0, stays silent.
            EXPECT_EQ(Logger::contains("No More cars locked!"), ownedShown);
            // One effect is shown in each case, even when no car is.
            EXPECT_EQ(shownOf(handler->ary_particles).size(), 1u);
        }
    }
}

TEST_F(InteractablesTest, ThreeNeighbouringTestDriveSpotsAreShown) {
    struct Case {
        int spots;
        std::set<int> starts;
    };
    // The first spot shown is drawn from 0 up to the number of spots less 4, and is 0 for four or
    // fewer. Six spots thus start at 0, 1 or 2, and five at 0 or 1.
    for (const Case& c :
         {Case{6, {0, 1, 2}}, Case{5, {0, 1}}, Case{4, {0}}, Case{3, {0}}, Case{2, {0}}}) {
        std::set<int> seen;
        for (int seed = 0; seed < 40; ++seed) {
            SCOPED_TRACE(std::to_string(c.spots) + " spots, seed " + std::to_string(seed));
            Engine::reset();
            Random::InitState(seed);
            GameObject* pack = Engine::createObject("Pack");
            pack->SetActive(false);
            auto* drives = pack->AddComponent<EnableLimitedTestDrives>();
            drives->ary_cars = children(pack, c.spots);
            pack->SetActive(true);
            const std::vector<int> on = shownOf(drives->ary_cars);
            ASSERT_FALSE(on.empty());
            const int a = on.front();
            std::vector<int> run;
            // With 6 spots and a start of 2 this gives 2, 3, 4. With 2 spots the limit cuts it to
            // 0, 1.
            for (int i = a; i < std::min(a + 3, c.spots); ++i) run.push_back(i);
            EXPECT_EQ(on, run) << "three neighbours, or every spot when fewer";
            seen.insert(a);
        }
        // Equality works both ways: no other start may occur, and each allowed one must turn up
        // within the 40 seeds.
        EXPECT_EQ(seen, c.starts) << c.spots << " spots";
    }
}

TEST_F(InteractablesTest, TrafficCarShowsOneOfItsFirstTenModels) {
    for (int models : {12, 4}) {
        std::set<int> seen;
        for (int seed = 0; seed < 60; ++seed) {
            Engine::reset();
            Random::InitState(seed);
            GameObject* car = Engine::createObject("Traffic car");
            auto* traffic = car->AddComponent<VL_Traffic_Cars>();
            traffic->carsList = children(car, models);
            for (auto& m : traffic->carsList) m->SetActive(false);
            // The car is already active when the component is added, so the choice has to wait for
            // this frame, after the list has been filled.
            frame();
            const std::vector<int> on = shownOf(traffic->carsList);
            ASSERT_EQ(on.size(), 1u) << models << " models, seed " << seed;
            seen.insert(on[0]);
        }
        // For 12 models, ten different positions that are all below 10 can only be 0 to 9, so the
        // last two are never used. For 4 models each one must turn up.
        EXPECT_EQ(int(seen.size()), std::min(models, 10)) << models << " models";
        EXPECT_LT(*seen.rbegin(), 10);
    }
}

// Held while something is in front; on again 2 s after one of them leaves, even with another
// still there.
TEST_F(InteractablesTest, TrafficCarDrivesOnTwoSecondsAfterABlockerLeaves) {
    GameObject* path = Engine::createObject("Loop");
    // The first leg is 400 units, 80 s at speed 5, so the car drives straight along +z for the
    // whole test and only z has to be compared.
    path->AddComponent<WaypointPath>()->points = {{0, 0, 0}, {0, 0, 400}, {10, 0, 400}, {10, 0, 0}};
    GameObject* car = object("Traffic", {0, 0, 0});
    auto* follower = car->AddComponent<WaypointFollower>();
    follower->path = path->GetComponent<WaypointPath>();
    follower->speed = 5;
    // Kinematic, so that the follower alone moves the car and a blocker cannot push it.
    body(car->AddComponent<BoxCollider>())->setIsKinematic(true);
    BoxCollider* front = box("Front", {0, 0, 4}, {2, 2, 3}, true, car->transform());
    front->gameObject()->AddComponent<VL_Traffic_Collision_Detection>()->spline = follower;
    // The name is also the tag, and the tag decides whether the car stops. All three wait at z =
    // 300, far beyond what the car covers here.
    auto blocker = [](const char* tag, Vector3 at) {
        GameObject* go = object(tag, at);
        go->tag = tag;
        body(go->AddComponent<SphereCollider>())->setIsKinematic(true);
        return go;
    };
    GameObject* player = blocker("Player", {0, 0, 300});
    GameObject* rear = blocker("Rear", {0, 0, 300});
    GameObject* other = blocker("Untagged", {0, 0, 300});

    seconds(0.5f);
    const float z0 = car->transform()->position().z;
    EXPECT_GT(z0, 1);
    other->transform()->setPosition(car->transform()->position() + Vector3{0, 0, 4});
    seconds(0.5f);
    EXPECT_GT(car->transform()->position().z, z0 + 1) << "only the player and traffic stop it";

    // Both stand in the front zone together, so that one can leave while the other stays.
    for (GameObject* b : {player, rear})
        b->transform()->setPosition(car->transform()->position() + Vector3{0, 0, 4});
    steps(2);
    EXPECT_TRUE(follower->isPaused());
    const float held = car->transform()->position().z;
    seconds(1);
    EXPECT_FLOAT_EQ(car->transform()->position().z, held);

    // Only the player leaves. The 2 s count from this moment, and the checks come at 1.9 s and 2.1
    // s.
    player->transform()->setPosition({50, 0, 0});
    seconds(1.9f);
    EXPECT_FLOAT_EQ(car->transform()->position().z, held);
    seconds(0.2f);
    EXPECT_FALSE(follower->isPaused()) << "on again, the rear still in front";
}

TEST_F(InteractablesTest, CheckpointRunsItsCallbackForAnyCollider) {
    GameObject* gate = object("Gate", {0, 0, 0});
    gate->AddComponent<BoxCollider>()->setIsTrigger(true);
    int calls = 0;
    gate->AddComponent<Checkpoint>()->CheckpointActivated.AddListener([&] { ++calls; });
    GameObject* thing = object("Thing", {20, 0, 0});
    body(thing->AddComponent<SphereCollider>())->setIsKinematic(true);
    steps(2);
    EXPECT_EQ(calls, 0);
    thing->transform()->setPosition({0, 0, 0});
    // The thing stays inside for both steps, yet the callback runs once: it answers the entry, not
    // the stay. The object has no special tag.
    steps(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Logger::count("Activate"), 1u);
}

TEST_F(InteractablesTest, CarDataIsReadFromItsFile) {
    // The process id keeps runs that happen at the same time out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("gearloft-cardata-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "cardata");
    // A colour may have three numbers or four; the fourth is the alpha, 0.5 for the second one
    // here.
    std::ofstream(dir / "cardata/zonda.json")
        << R"({"Car_Name": "Zonda", "Body_Color_value": 1, "AllowRim_Value": 2,
              "FrontSuspension_Value": 0.3, "Car_NOS": true, "Colors": [[1, 0, 0], [0, 0, 1, 0.5]]})";
    std::ofstream(dir / "cardata/typo.json") << R"({"Car_Nmae": "Zonda"})";
    // One value below zero and one exactly zero, since zero is refused as well.
    std::ofstream(dir / "cardata/sunk.json")
        << R"({"Car_Name": "Sunk", "FrontSuspension_Value": -1, "RearSuspension_Value": 0})";
    // The asset root is shared by the whole program, so it is kept here and put back at the end,
    // before the folder is deleted.
    const std::string oldRoot = Assets::root();
    Assets::setRoot(dir.string());

    auto zonda = VL_Player_Car_Data::Load("zonda");
    ASSERT_TRUE(zonda);
    // name is the file's name as given to Load, while Car_Name is the text inside the file.
    EXPECT_EQ(zonda->name, "zonda");
    EXPECT_EQ(zonda->Car_Name, "Zonda");
    EXPECT_EQ(zonda->AllowRim_Value, 2);
    EXPECT_FLOAT_EQ(zonda->FrontSuspension_Value, 0.3f);
    EXPECT_TRUE(zonda->Car_NOS);
    ASSERT_EQ(zonda->Colors.size(), 2u);
    EXPECT_EQ(zonda->Colors[1], (Color{0, 0, 1, 0.5f}));
    EXPECT_EQ(VL_Player_Car_Data::Load("zonda"), zonda) << "one copy for the run";

    // An unknown field costs the whole file, unlike a suspension value out of range, which only
    // falls back to its default. A missing file gives null too.
    EXPECT_FALSE(VL_Player_Car_Data::Load("typo"));
    EXPECT_TRUE(Logger::contains("no field \"Car_Nmae\""));
    EXPECT_FALSE(VL_Player_Car_Data::Load("missing"));

    // Suspension that would set the car on the road is refused, naming the file and fields;
    // the rest of the file is kept.
    Logger::clear();
    auto sunk = VL_Player_Car_Data::Load("sunk");
    ASSERT_TRUE(sunk);
    EXPECT_EQ(sunk->Car_Name, "Sunk");
    EXPECT_FLOAT_EQ(sunk->FrontSuspension_Value, 0.3f);
    EXPECT_FLOAT_EQ(sunk->RearSuspension_Value, 0.3f);
    // Both bad fields are reported in a single line, each with the value it had, and that line
    // appears once.
    EXPECT_EQ(Logger::count("car data " + (dir / "cardata/sunk.json").string() +
                            ": FrontSuspension_Value: must be above 0, got -1; "
                            "RearSuspension_Value: must be above 0, got 0; left at the default"),
              1u);

    Assets::setRoot(oldRoot);
    std::filesystem::remove_all(dir);
}

// ---- in the open world
// ----------------------------------------------------------------------------

using eng::testing::expectNear;

class WorldTriggersTest : public OpenWorldTest {
protected:
    // The double only records: gateCalls lists the gate orders, true for open and false for close,
    // in the order they came, and starts counts how often a car was taken in.
    RecordingGarage& garage() { return *comp<RecordingGarage>("Garage"); }
};

TEST_F(WorldTriggersTest, CarCheckpointOffersALockedCarUnlessARideWasGranted) {
    arrive();
    put("Player", {16, 0, 0});  // car 1's get-in zone
    steps(2);
    EXPECT_TRUE(shown("Canvas/DummyCar")) << "locked: the test-drive offer";
    EXPECT_FALSE(shown("UI/GetIn"));
    put("Player", {-20, 0, 0});
    steps(2);
    // Closed by hand, so that the check further down can tell whether the second visit opened it
    // again.
    obj("Canvas/DummyCar")->SetActive(false);

    // The grant alone is enough: car 1 is still not owned, but now it can be entered.
    gm().carchecks[1] = true;
    put("Player", {16, 0, 0});
    steps(2);
    EXPECT_FALSE(shown("Canvas/DummyCar"));
    EXPECT_TRUE(shown("UI/GetIn"));
    EXPECT_EQ(gm().CurrentPlayerCarId, 1);
    EXPECT_EQ(gm().previousCar, 1);
    put("Player", {-20, 0, 0});
    steps(2);
    EXPECT_FALSE(shown("UI/GetIn"));
}

TEST_F(WorldTriggersTest, GarageGateOpensOnlyForAnOwnedCar) {
    for (bool owned : {false, true}) {
        SCOPED_TRACE(owned ? "owned" : "not owned");
        freshStart();
        if (owned) own(1);
        arrive();
        // Lets the player into car 1 in the case without ownership too, so that ownership is the
        // only difference at the gate.
        gm().carchecks[1] = true;
        getInto(1);
        volume("open", {0, 1, -120});
        drive("Cars/Car1", {0, 0.05f, -120});
        // The unowned car gets no order on the way in, but leaving still sends a close. The lists
        // are therefore {true, false} for the owned car and {false} for the other.
        EXPECT_EQ(garage().gateCalls, owned ? std::vector<bool>{true} : std::vector<bool>{});
        // The way out of the car is hidden while an owned car stands at the gate and comes back
        // once it has driven on.
        EXPECT_EQ(shown("Canvas/SitOut"), !owned);
        drive("Cars/Car1", {0, 0.05f, -160});
        EXPECT_EQ(garage().gateCalls,
                  owned ? (std::vector<bool>{true, false}) : std::vector<bool>{false});
        EXPECT_TRUE(shown("Canvas/SitOut"));
    }
}

TEST_F(WorldTriggersTest, InsideTheGarageTheCarIsTakenInTwoSecondsLater) {
    own(0);
    arrive();
    getInto(0);
    // Switched on first, so that finding the arrows hidden below proves that the garage did it.
    obj("Arrows")->SetActive(true);
    volume("close", {0, 1, -120});
    drive("Cars/Car0", {0, 0.05f, -120});
    EXPECT_EQ(garage().gateCalls, std::vector<bool>{false});
    EXPECT_TRUE(drawn("GarageEnterCam"));
    EXPECT_FALSE(drawn("CarCam"));
    EXPECT_FALSE(shown("UI/Car"));
    EXPECT_FALSE(shown("Arrows"));
    EXPECT_FALSE(controller("Cars/Car0").engineRunning());
    // 1.9 s and then 2.1 s after the drive, on either side of the 2 s delay.
    Engine::runFor(1.9);
    EXPECT_EQ(garage().starts, 0);
    Engine::runFor(0.2);
    EXPECT_EQ(garage().starts, 1);
}

// A bike never goes into the garage, so its rider keeps the controls.
TEST_F(WorldTriggersTest, BikeAtTheGarageOnlyClosesTheGate) {
    arrive();
    obj("Bikes/Bike0")->SetActive(true);
    gm().currentBike = obj("Bikes/Bike0");
    gm().isPlayerInBike = true;
    gm().SetCurrentControllerUiStatus(ControllerUiState::Bike);
    volume("close", {0, 1, -120});
    drive("Bikes/Bike0", {0, 0.05f, -120});
    EXPECT_EQ(garage().gateCalls, std::vector<bool>{false});
    EXPECT_FALSE(shown("GarageEnterCam"));
    EXPECT_TRUE(shown("UI/Bike"));
    // Longer than the 2 s after which a car would have been taken in.
    Engine::runFor(2.5);
    EXPECT_EQ(garage().starts, 0);
}

TEST_F(WorldTriggersTest, PlayerHouseShowsOwnedCarsAsTheirDataHasThem) {
    own(0);
    own(2);
    arrive();
    auto* house = Engine::createObject("House")->AddComponent<VL_Player_House>();
    for (int i = 0; i < kCars; ++i) {
        PlayerHouse record;
        record.player_House_Cars = obj("Cars/Car" + std::to_string(i));
        // The records are added after the component, and the house reads them in the frame()
        // below.
        house->Player_House_Player_Cars.push_back(record);
    }
    // Running on purpose, so that the stopped engine checked at the end is the house's doing.
    controller("Cars/Car0").StartEngine();
    frame();
    EXPECT_EQ(shown("Cars/Car0"), true);
    EXPECT_EQ(shown("Cars/Car1"), false);
    EXPECT_EQ(shown("Cars/Car2"), true);
    // The flag runs against its name: it is false for car 0, which is owned, and true for car 1,
    // which is not.
    EXPECT_FALSE(house->Player_House_Player_Cars[0].player_House_Cars_Unlocked_Status);
    EXPECT_TRUE(house->Player_House_Player_Cars[1].player_House_Cars_Unlocked_Status);
    auto& car = *comp<VL_Player_Car>("Cars/Car0");
    EXPECT_EQ(car.Car_Body->color(), (Color{0, 0, 1, 1})) << "colour 1 of the data";
    // Each wheel has its rims as numbered children; the one the data names, 1, is on and 0 is off.
    for (const char* wheel : {"FL", "FR", "RL", "RR"}) {
        EXPECT_FALSE(shown(std::string("Cars/Car0/") + wheel + "0"));
        EXPECT_TRUE(shown(std::string("Cars/Car0/") + wheel + "1"));
    }
    EXPECT_FLOAT_EQ(controller("Cars/Car0").frontSuspension(), 0.2f);
    EXPECT_FLOAT_EQ(controller("Cars/Car0").rearSuspension(), 0.25f);
    EXPECT_FALSE(controller("Cars/Car0").engineRunning());
    EXPECT_TRUE(shown("Cars/Car0/Seat"));
    EXPECT_FALSE(shown("Cars/Car0/Driver"));
}

// 0.6 s after it is shown a car takes its data's suspension and the open world's torque and
// brakes; a stunt course keeps its own torque.
TEST_F(WorldTriggersTest, PlayerCarSetsItselfUpAfterItIsShown) {
    for (bool duringStunt : {false, true}) {
        SCOPED_TRACE(duringStunt ? "during a stunt" : "free ride");
        freshStart();
        arrive();
        Engine::runFor(1);  // past the set-up of the scene's start
        // Set directly, without a run, since a current course is all that the set-up looks at. It
        // also leaves the car's tuning untouched by a real start.
        if (duringStunt) gm().currentStuntLevel = obj("Stunts/Course0");
        auto& c = controller("Cars/Car1");
        // 100 is neither the open world's torque, 500, nor its brake value, 3000, so a change
        // shows up, and so does a value left alone.
        c.maxEngineTorque = 100;
        c.brakeTorque = 100;
        // Off and on again starts the 0.6 s anew. The checks come at 0.55 s, with the brakes still
        // at 100, and at 0.65 s.
        obj("Cars/Car1")->SetActive(false);
        obj("Cars/Car1")->SetActive(true);
        Engine::runFor(0.55);
        EXPECT_EQ(c.brakeTorque, 100);
        Engine::runFor(0.1);
        EXPECT_EQ(c.brakeTorque, 3000);
        EXPECT_EQ(c.maxEngineTorque, duringStunt ? 100 : 500);
        EXPECT_FLOAT_EQ(c.frontSuspension(), 0.2f);
    }
}

TEST_F(WorldTriggersTest, MenuShowsTheDataRimsAtOnce) {
    eng::SceneManager::registerScene({"MainMenu", 2, {}, [](Scene& s) {
                                          auto doc = json{{"objects", {car(0, "")}}};
                                          loadObjects(doc, s, "menu car");
                                      }});
    arrive();
    SceneManager::LoadScene("MainMenu");
    // Loads the scene without running a frame, so the rims must be right from the load itself and
    // cannot come from the set-up that follows 0.6 s later.
    Engine::loadPendingScene();
    EXPECT_FALSE(shown("Car0/FL0"));
    EXPECT_TRUE(shown("Car0/FL1"));
    EXPECT_TRUE(shown("Car0/RR1"));
}

TEST_F(WorldTriggersTest, StuntFailLineShowsThePanelAndStopsTheTimer) {
    own(0);
    arrive();
    getInto(0);
    gm().stuntPickupPosition = obj("StuntPoint");
    hud().OnStuntYes();
    ASSERT_FALSE(comp<Timer_Kivex>("Canvas/Timer")->isTimerStop);
    volume("Stunt Fail", position("Cars/Car0") + Vector3{0, 0, 30});
    // Waits out the 0.5 s for which the car is held at the start of a run, so that it is free when
    // it is driven to the line.
    Engine::runFor(0.6);
    drive("Cars/Car0", position("Cars/Car0") + Vector3{0, 0, 30});
    EXPECT_TRUE(shown("Canvas/StuntFail"));
    EXPECT_TRUE(comp<Timer_Kivex>("Canvas/Timer")->isTimerStop);
}

}  // namespace

namespace {

class StuntTimerTest : public OpenWorldTest {};

// The countdown runs out into the HUD's stunt-failed panel.
TEST_F(StuntTimerTest, TimeUpShowsTheStuntFailedPanel) {
    arrive();
    // Set while the timer is still hidden, before it counts. 0.05 s must outlast two frames and
    // run out within four, so the test depends on the engine's frame length.
    comp<Timer_Kivex>("Canvas/Timer")->timeLeft = 0.05f;
    obj("Canvas/Timer")->SetActive(true);
    Engine::runFrames(2);
    EXPECT_FALSE(shown("Canvas/StuntFail"));
    Engine::runFrames(2);
    EXPECT_TRUE(shown("Canvas/StuntFail"));
}

}  // namespace
