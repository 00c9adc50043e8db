/*
 * Plays the open world through Gamemanager's and the HUD's handlers and checks what becomes
 * visible, what is paid and how vehicles are set. Most tests call arrive() to enter the scene,
 * with ownership given by own() beforehand, and then step the engine by frames or seconds. Delayed
 * effects are checked shortly before and shortly after they are due, so the step lengths are part
 * of the tests. Tests that compare several set-ups call freshStart() before each one. The last
 * test leaves the world out and only loads a component from JSON.
 */
#include "world/gameplay_manager.h"

#include <gmock/gmock.h>

#include "platform/core/log.h"
#include "platform/vehicles/helicopter_controller.h"
#include "platform/vehicles/navigation_overlay.h"
#include "tests/core/vector_near.h"
#include "tests/world/open_world_fixture.h"
#include "world/cameras/smart_camera_controller.h"

using namespace eng;
using namespace gearloft;
using gearloft::testing::OpenWorldTest;
using gearloft::testing::RecordingGarage;

// Scene data fills component fields by name, so the garage double has to offer enterCamObject
// here. interactables_test.cpp uses RecordingGarage without a registration of its own.
REGISTER(RecordingGarage).field("enterCamObject", &RecordingGarage::enterCamObject);

namespace {

using eng::testing::expectNear;
inline void near(Vector3 a, Vector3 b, float eps) { expectNear(a, b, eps); }

class GameplayManagerTest : public OpenWorldTest {
protected:
    // Starts a stunt the way a player does: the HUD hears the stunt point, then the "yes". The
    // result is the manager's current course, null when no run began. Callers put the player in a
    // vehicle first.
    GameObject* startStunt() {
        // Has to be set before the run ends: the car is put back at this object's position plus
        // {-6, 1.5, 0}.
        gm().stuntPickupPosition = obj("StuntPoint");
        hud().OnTriggerStuntPoint();
        hud().OnStuntYes();
        return gm().currentStuntLevel.get();
    }
};

TEST_F(GameplayManagerTest, ArrivalAndEveryThirdCarEntryAskForAnInterstitial) {
    own(0);
    arrive();
    Engine::runFor(0.6);
    EXPECT_TRUE(shown("Canvas/AdWait")) << "the ad-wait cover shows 0.5 s after arrival";
    EXPECT_EQ(interstitials(), 0);
    // 0.9 s after arrival the cover has gone again and the ad has been asked for; the 0.6 s check
    // above falls between the two.
    Engine::runFor(0.3);
    EXPECT_FALSE(shown("Canvas/AdWait"));
    EXPECT_EQ(interstitials(), 1);

    // insIndex runs 1, 2, 0, 1 over the four entries: the third one asks for the ad and starts the
    // count again. The interstitial total therefore goes 1, 1, 2, 2, where the first is the one
    // from arrival.
    for (int entry = 1; entry <= 4; ++entry) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        getInto(0);
        // Gets out again so that the next getInto() is a new entry. The 1 s wait covers the ad's
        // delay and stays below the 7 s after which a car left alone goes home.
        gm().GameManager_Get_In_Get_Out_Car();
        Engine::runFor(1);
        EXPECT_EQ(interstitials(), entry >= 3 ? 2 : 1);
        EXPECT_EQ(Logger::count("Showing Ad this Time"), entry >= 3 ? 1u : 0u);
        EXPECT_EQ(gm().insIndex, entry == 3 ? 0 : entry % 3);
    }
}

TEST_F(GameplayManagerTest, GettingInDrivesTheCarAndGettingOutParksIt) {
    own(0);
    arrive();
    getInto(0);
    EXPECT_TRUE(Logger::contains("In"));
    EXPECT_FALSE(shown("Player"));
    EXPECT_FALSE(shown("UI/OnFoot"));
    EXPECT_TRUE(shown("UI/Car"));
    EXPECT_TRUE(drawn("CarCam"));
    EXPECT_TRUE(shown("Canvas/SitOut"));
    EXPECT_TRUE(shown("Cars/Car0/Driver"));
    EXPECT_FALSE(shown("Cars/Car0/Seat"));
    EXPECT_EQ(comp<SmartCameraController>("CarCam")->Car.get(), obj("Cars/Car0"));
    EXPECT_TRUE(controller("Cars/Car0").canControl());
    EXPECT_TRUE(controller("Cars/Car0").engineRunning());
    // Drag serves as the parking brake: 0 while driving, 100 once the player is out.
    EXPECT_EQ(body("Cars/Car0").drag(), 0);
    EXPECT_EQ(gm().currentCar.get(), obj("Cars/Car0"));
    EXPECT_EQ(comp<NavigationOverlay>("Nav")->target.get(), obj("Cars/Car0"));

    gm().GameManager_Get_In_Get_Out_Car();
    EXPECT_FALSE(gm().isPlayerInCar);
    EXPECT_TRUE(shown("Player"));
    EXPECT_TRUE(shown("UI/OnFoot"));
    EXPECT_FALSE(shown("UI/Car"));
    EXPECT_FALSE(shown("Canvas/SitOut"));
    EXPECT_FALSE(shown("Cars/Car0/Driver"));
    EXPECT_TRUE(shown("Cars/Car0/Seat"));
    // The player comes out 3 units along x from the seat, not from the car's own origin.
    near(position("Player"), position("Cars/Car0/Seat") + Vector3{3, 0, 0}, 1e-4f);
    EXPECT_FALSE(controller("Cars/Car0").canControl());
    EXPECT_FALSE(controller("Cars/Car0").engineRunning());
    EXPECT_EQ(body("Cars/Car0").drag(), 100);
    EXPECT_TRUE(shown("Sounds/Bg"));
    EXPECT_FALSE(shown("Sounds/Enter"));
    EXPECT_EQ(comp<NavigationOverlay>("Nav")->target.get(), obj("Player"));

    // Back in within the 7 s: nothing is reset.
    Engine::runFor(5);
    getInto(0);
    // 5 s outside plus 3 s inside is 8 s since getting out, so a reset that was still pending
    // would have fired by now.
    Engine::runFor(3);
    EXPECT_TRUE(shown("Cars/Car0"));
    EXPECT_FALSE(Logger::contains("Reset performrd"));

    // Left for 7 s: the car goes home and the slider opens.
    gm().GameManager_Get_In_Get_Out_Car();
    // 6.9 s and then 0.2 s more put the two checks on either side of the 7 s limit.
    Engine::runFor(6.9);
    EXPECT_TRUE(shown("Cars/Car0"));
    Engine::runFor(0.2);
    EXPECT_FALSE(shown("Cars/Car0"));
    near(position("Cars/Car0"), position("Homes/H0"), 1e-3f);
    EXPECT_TRUE(shown("Canvas/Slider"));
    EXPECT_TRUE(Logger::contains("Reset performrd"));
}

// Only a car the player owns brings the test-drive spots back; entering any car clears the
// rides the slider granted.
TEST_F(GameplayManagerTest, EnteringAnOwnedCarShowsTheTestDriveSpots) {
    for (bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "owned" : "a granted ride");
        freshStart();
        if (owned) own(1);
        arrive();
        ASSERT_EQ(gm().carchecks.size(), size_t(kCars)) << "one grant per car";
        // Car 1's grant stands in for ownership in the second case. Car 2's grant shows that
        // entering one car clears the whole list and not just the entry of that car.
        gm().carchecks = {false, true, true};
        // Hidden first, so that finding it shown proves that the entry brought it back.
        obj("DummyCarsPack")->SetActive(false);
        getInto(1);
        EXPECT_EQ(shown("DummyCarsPack"), owned);
        EXPECT_EQ(gm().carchecks, (std::vector<bool>{false, false, false}));
    }
}

TEST_F(GameplayManagerTest, HelicopterCostsExactly1500AndLeavesTrafficHidden) {
    // The order matters: the 1500 case comes last because the checks after the loop go on from its
    // flight. 1499 is refused with the balance untouched, and 1500 leaves 0.
    for (int balance : {1499, 1500}) {
        SCOPED_TRACE(balance);
        freshStart();
        arrive();
        setCoins(balance);
        gm().OnHelicpoterEnterCoins();
        const bool flies = balance >= 1500;
        EXPECT_EQ(coins(), flies ? 0 : 1499);
        EXPECT_EQ(shown("Heli"), flies);
        EXPECT_EQ(shown("FakeHeli"), !flies);
        EXPECT_EQ(shown("Traffic"), !flies);
        EXPECT_EQ(shown("UI/Heli"), flies);
        EXPECT_EQ(shown("Player"), !flies);
        EXPECT_EQ(comp<HelicopterController>("Heli")->enabled(), flies);
        EXPECT_EQ(comp<NavigationOverlay>("Nav")->shown(), !flies);
    }
    // Flying, then out at the pickup spot; the helicopter parks where its look-alike stands.
    Engine::runFor(1);
    auto* heli = comp<HelicopterController>("Heli");
    // Non-zero inputs, so that the zeros expected after the exit prove a reset. Input left over
    // would still be there on the next flight.
    heli->moveInput = {0, 1};
    heli->turnInput = 1;
    gm().OnExitHelicopter();
    near(position("Player"), position("HeliPickup"), 1e-4f);
    EXPECT_TRUE(shown("Player"));
    EXPECT_TRUE(shown("UI/OnFoot"));
    EXPECT_FALSE(shown("UI/Heli"));
    EXPECT_FALSE(shown("Heli"));
    EXPECT_TRUE(shown("FakeHeli"));
    near(position("Heli"), position("FakeHeli"), 1e-4f);
    EXPECT_FALSE(heli->enabled());
    EXPECT_TRUE(heli->isOnGround);
    EXPECT_EQ(heli->moveInput, Vector2{});
    EXPECT_EQ(heli->turnInput, 0);
    EXPECT_EQ(heli->engineForce, 0);
    EXPECT_EQ(body("Heli").velocity(), Vector3{});
    // Boarding hid the traffic, and getting out does not bring it back.
    EXPECT_FALSE(shown("Traffic"));
    EXPECT_TRUE(comp<NavigationOverlay>("Nav")->shown());
}

TEST_F(GameplayManagerTest, RewardedHelicopterAndHomeJumpCostNothing) {
    arrive();
    setCoins(10);
    gm().OnHelicpoterEnterRewarded();
    // The reward comes once the ad has run its length, so the wait is that length plus a margin.
    // With 10 coins the paid way in would have been refused.
    Engine::runFor(mediation().showSeconds() + 0.3);
    EXPECT_TRUE(shown("Heli"));
    EXPECT_EQ(coins(), 10);
    gm().OnExitHelicopter();

    gm().OnGoHomePlayer();
    Engine::runFor(mediation().showSeconds() + 0.3);
    near(position("Player"), position("HomeSpot"), 1e-4f);
    EXPECT_TRUE(shown("Player"));
}

TEST_F(GameplayManagerTest, StuntRunFinishedInACarPays150Once) {
    own(0);
    arrive();
    getInto(0);
    setCoins(0);
    // A car of two parts: the finish line hears it twice in one step.
    addCabin();

    GameObject* course = startStunt();
    ASSERT_NE(course, nullptr);
    EXPECT_TRUE(course->activeSelf());
    // Either course may be picked, so the index is read back from the result; Course0 goes with
    // Spawn0 and Course1 with Spawn1.
    const int a = course == obj("Stunts/Course0") ? 0 : 1;
    near(position("Cars/Car0"), position("Stunts/Spawn" + std::to_string(a)), 1e-3f);
    // For the run the car gets its own tuning: top speed 70, down force 50 and mass 200. The
    // finish has to put back 180, 20 and 1350, which is checked below.
    EXPECT_EQ(controller("Cars/Car0").maxSpeed, 70);
    EXPECT_EQ(controller("Cars/Car0").downForce, 50);
    EXPECT_EQ(body("Cars/Car0").mass(), 200);
    EXPECT_FALSE(shown("Canvas/SitOut"));
    EXPECT_TRUE(shown("Canvas/Timer"));
    frame();
    EXPECT_EQ(comp<Text>("Canvas/Timer/Label")->text, "00:59");
    // 0.4 s is inside the 0.5 s hold and the further 0.2 s passes it. Driving on to the finish
    // line has to wait for the release.
    Engine::runFor(0.4);
    EXPECT_TRUE(body("Cars/Car0").isKinematic()) << "held for 0.5 s";
    Engine::runFor(0.2);
    EXPECT_FALSE(body("Cars/Car0").isKinematic());

    const Vector3 line = position("Cars/Car0") + Vector3{0, 0, 20};
    // The line is a child of the course, so it goes out of play with the course when the run ends.
    volume("Stunt Finish", line, course->transform());
    drive("Cars/Car0", line);
    EXPECT_EQ(coins(), 150);
    near(position("Cars/Car0"), position("StuntPoint") + Vector3{-6, 1.5f, 0}, 1e-2f);
    EXPECT_EQ(body("Cars/Car0").mass(), 1350);
    EXPECT_EQ(controller("Cars/Car0").maxSpeed, 180);
    EXPECT_EQ(controller("Cars/Car0").downForce, 20);
    EXPECT_TRUE(body("Cars/Car0").isKinematic());
    EXPECT_TRUE(shown("Canvas/StuntComplete"));
    EXPECT_TRUE(shown("Canvas/SitOut"));
    EXPECT_FALSE(shown("Canvas/Timer"));
    EXPECT_TRUE(comp<Timer_Kivex>("Canvas/Timer")->isTimerStop);
    EXPECT_FALSE(course->activeSelf());
    EXPECT_FALSE(gm().currentStuntLevel);
    Engine::runFor(0.35);
    EXPECT_FALSE(body("Cars/Car0").isKinematic()) << "released 0.3 s after the finish";
    // Checked again after the release, to catch a second payment that comes late.
    EXPECT_EQ(coins(), 150);
}

TEST_F(GameplayManagerTest, StuntFailureGivesNothingAndAsksForAnInterstitial) {
    own(0);
    arrive();
    // Lets the arrival's interstitial go by, so that it is already part of the count taken below
    // and is not mistaken for the one after the failure.
    Engine::runFor(1);
    getInto(0);
    setCoins(0);
    startStunt();
    const int before = interstitials();
    gm().OnFailStuntLevel();
    EXPECT_TRUE(Logger::contains("Stunt fail calling"));
    EXPECT_EQ(coins(), 0);
    near(position("Cars/Car0"), position("StuntPoint") + Vector3{-6, 1.5f, 0}, 1e-2f);
    EXPECT_FALSE(gm().currentStuntLevel);
    EXPECT_FALSE(shown("Canvas/Timer"));
    EXPECT_TRUE(shown("Canvas/SitOut"));
    Engine::runFor(0.9);
    EXPECT_EQ(interstitials(), before + 1);
    EXPECT_EQ(coins(), 0);
}

// With both flags set (a bike rider who took a test-drive car), one start places one
// vehicle and one finish pays once.
TEST_F(GameplayManagerTest, BothVehicleFlagsMakeOneRunInTheCar) {
    own(0);
    arrive();
    getInto(0);
    obj("Bikes/Bike0")->SetActive(true);
    // The bike flags are set by hand while the player sits in the car, which leaves both vehicles
    // current at once.
    gm().currentBike = obj("Bikes/Bike0");
    gm().isPlayerInBike = true;
    const Vector3 bikeAt = position("Bikes/Bike0");
    setCoins(0);

    GameObject* course = startStunt();
    near(position("Bikes/Bike0"), bikeAt, 0.1f);  // the bike stays where it was
    // The two bools are added as 0 or 1. A sum of 2 would mean that the start ran once for each
    // vehicle.
    int coursesShown = shown("Stunts/Course0") + shown("Stunts/Course1");
    EXPECT_EQ(coursesShown, 1);
    ASSERT_NE(course, nullptr);
    gm().OnFinishStuntLevel();
    EXPECT_EQ(coins(), 150);
    near(position("Bikes/Bike0"), bikeAt, 0.1f);
}

TEST_F(GameplayManagerTest, FirstVisitRunsTheCutSceneOnceAndGuidesToTheGarage) {
    // Must come before arrive(), because the value is read as the scene starts. It is already 1
    // while the cut scene is still showing.
    Prefs().SetInt("FirstEntry", 0);
    own(0);
    arrive();
    EXPECT_EQ(Prefs().GetInt("FirstEntry"), 1);
    EXPECT_TRUE(shown("CutScene"));
    EXPECT_FALSE(shown("Nav"));
    EXPECT_FALSE(shown("Environment/Data"));

    obj("CutScene")->SetActive(false);  // it hides itself at its end
    frame();
    for (const char* o : {"Canvas/Fade", "Environment/Data", "Arrows", "Nav", "Canvas/FirstTime"})
        EXPECT_TRUE(shown(o)) << o;
    getInto(0);
    // Two different things are asked here: the Nav object is active, as checked above, while the
    // overlay on it stays hidden.
    EXPECT_FALSE(comp<NavigationOverlay>("Nav")->shown()) << "the arrows guide instead";

    // The next visit has no cut scene.
    SceneManager::LoadScene("Gameplay");
    Engine::runFor(0.1);
    EXPECT_FALSE(shown("CutScene"));
    EXPECT_TRUE(shown("Nav"));
}

TEST_F(GameplayManagerTest, DeveloperKeysNeedTheDeveloperOptionAndTestMode) {
    struct Case {
        bool option, testMode;
        int coins;
    };
    for (const Case& c : {Case{false, true, 0}, Case{true, false, 0}, Case{true, true, 2999997}}) {
        SCOPED_TRACE(std::to_string(c.option) + std::to_string(c.testMode));
        freshStart();
        DeveloperOption::enabled = c.option;
        own(0);
        arrive();
        getInto(0);
        gm().isTestMode = c.testMode;
        Input::pressKey(KeyCode::C);
        Input::pressKey(KeyCode::N);
        // Held keys act in each frame: 3 frames at 999999 coins give 2999997, and the car's name
        // is logged three times. The frame after the release must add nothing.
        Engine::runFrames(3);
        Input::releaseKey(KeyCode::C);
        Input::releaseKey(KeyCode::N);
        frame();
        EXPECT_EQ(coins(), c.coins);
        EXPECT_EQ(Logger::count("car name is = Car0"), c.coins ? 3u : 0u);
    }
}

TEST_F(GameplayManagerTest, StatusAndControlSetsTakeOnlyTheirValues) {
    own(0);
    arrive();
    getInto(0);
    struct Status {
        int value;
        float drag;
        bool control;
    };
    // Status 0 parks the car, with drag 100, no control and the engine off. 1 and 2 both leave it
    // ready to drive.
    for (const Status& s : {Status{0, 100, false}, Status{1, 0, true}, Status{2, 0, true}}) {
        gm().SetCarRunnigStatus(s.value);
        EXPECT_EQ(body("Cars/Car0").drag(), s.drag) << s.value;
        EXPECT_EQ(controller("Cars/Car0").canControl(), s.control) << s.value;
        EXPECT_EQ(controller("Cars/Car0").engineRunning(), s.control) << s.value;
    }
    // The position in this list is the status value, so the order must follow the control sets'
    // numbering.
    const char* sets[] = {"UI/Car", "UI/OnFoot", "UI/Bike", "UI/Heli"};
    // -1 and 4 match no set, so for them all four must be hidden.
    for (int status = -1; status <= 4; ++status)
        for (int i = 0; i < 4; ++i) {
            gm().SetCurrentControllerUiStatus(status);
            EXPECT_EQ(shown(sets[i]), status == i) << status << " " << sets[i];
        }
}

}  // namespace

namespace {

// A scene's list of ride grants is a list of true and false, nothing else.
TEST(GameplayManagerFileTest, RideGrantsAreFlags) {
    // There is no fixture here, so the test clears the engine itself, before and after.
    Engine::reset();
    // The second entry is the number 1, which must be refused and not read as true.
    const auto doc = nlohmann::json::parse(
        R"({"objects": [{"name": "Manager", "components": [
            {"type": "Gamemanager", "carchecks": [true, 1]}]}]})");
    try {
        loadObjects(doc, *Engine::activeScene(), "grants");
        ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr(
                                  "Manager > Gamemanager.carchecks: expected array of bool"));
    }
    // A refused load leaves nothing behind, not even the Manager object that held the bad list.
    EXPECT_TRUE(Engine::activeScene()->GetRootGameObjects().empty());
    Engine::reset();
}

}  // namespace
