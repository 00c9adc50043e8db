/*
 * Presses the HUD's buttons and calls its handlers in the open-world scene, then checks the coins,
 * panels, cameras and vehicles they change. Whether a vehicle is held shows on its body: drag 100
 * means stopped, drag 0 free to roll, with its controller's canControl beside it. Tests that go
 * through several cases begin each with freshStart and arrive, so that one case's coins and owned
 * cars do not reach the next. Delayed effects are checked just before and just after their time.
 */
#include "world/gameplay_hud.h"

#include "platform/core/log.h"
#include "platform/vehicles/bike_controller.h"
#include "tests/core/vector_near.h"
#include "tests/world/open_world_fixture.h"
#include "world/cameras/smart_camera_controller.h"
#include "world/bike_spots.h"
#include "world/locked_wall.h"
#include "world/test_drive.h"

using namespace eng;
using namespace gearloft;
using gearloft::testing::OpenWorldTest;

namespace {

using eng::testing::expectNear;

class GameplayHudTest : public OpenWorldTest {
protected:
    // On foot into test-drive spot s; returns the car it offers.
    int walkToSpot(int s) {
        // The spots stand 20 m apart along x at z 60, so spot 1 is at x 20. Two physics steps let
        // the trigger notice the player.
        put("Player", {float(s) * 20, 0, 60});
        steps(2);
        EXPECT_TRUE(shown("Canvas/DummyCar"));
        EXPECT_EQ(gm().dummyCarHandler.get(),
                  comp<VL_DummyCar_Handler>("DummyCarsPack/Spot" + std::to_string(s)));
        // Tests take the offered car from here instead of assuming one.
        return gm().dummyCarHandler->dummyindex;
    }
    std::string carPath(int i) { return "Cars/Car" + std::to_string(i); }
    void walkToBikeSpot() {
        put("Player", {60, 0, 40});
        steps(2);
        ASSERT_TRUE(shown("Canvas/BikeRide"));
    }
    void ride(bool onBike) {
        // Getting into the car goes through the game, but the bike is only switched on and
        // recorded as ridden. Nothing has touched its drag, so it is 0 until a handler halts it.
        if (!onBike) return getInto(0);
        obj("Bikes/Bike0")->SetActive(true);
        gm().currentBike = obj("Bikes/Bike0");
        gm().isPlayerInBike = true;
    }
};

// Each of the panels' buttons calls its handler once, also one the scene wired itself.
TEST_F(GameplayHudTest, HudWiresItsButtonsOnce) {
    arrive();
    const std::pair<Ref<Button>, const char*> wiring[] = {
        {hud().btn_dummyCarCancel, "OnCancelDummyPanel"},
        {hud().btn_dummyCarCoins, "OnDummyPanelCoins"},
        {hud().btn_dummyCarRewarded, "OnDummyPanelRewarded"},
        {hud().btn_wallUnlockRewarded, "OnWallUnlockYes"},
        {hud().btn_wallUnlockCancel, "OnWallUnlockCancel"},
        {hud().btn_bikeRideCoins, "OnBikeCoinsBuy"},
        {hud().btn_bikeRideRewarded, "OnBikeRideRewarded"},
        {hud().btn_bikeRideCancel, "OnCancelBikeRide"},
        {hud().btn_bikeRideGetOut, "RideOutBike"},
    };
    for (const auto& [button, handler] : wiring) {
        ASSERT_TRUE(button) << handler;
        // Exactly one call: with a second entry a click would run the handler twice, and a coin
        // button could charge twice.
        ASSERT_EQ(button->onClick.persistent.size(), 1u) << handler;
        EXPECT_EQ(button->onClick.persistent[0].method->name, handler);
        EXPECT_EQ(button->onClick.persistent[0].target.get(), &hud());
    }
}

TEST_F(GameplayHudTest, TestRideForExactlyItsPrice) {
    // One coin short must change nothing, and the exact price must be enough and leave 0. The
    // short balance goes no further than the refusal checks.
    for (int balance : {kTestRidePrice - 1, kTestRidePrice}) {
        SCOPED_TRACE(balance);
        freshStart();
        arrive();
        setCoins(balance);
        const int d = walkToSpot(1);
        GameObject* spot = obj("DummyCarsPack/Spot1");
        // Read before the click, because buying hangs the spot under the car and it moves with it
        // from then on.
        const Vector3 spotAt = spot->transform()->position();
        hud().btn_dummyCarCoins->Click();
        if (balance < kTestRidePrice) {
            EXPECT_EQ(coins(), balance);
            EXPECT_TRUE(shown("Canvas/DummyCar")) << "the panel stays open";
            EXPECT_FALSE(gm().isPlayerInCar);
            continue;
        }
        const std::string car = carPath(d);
        EXPECT_EQ(coins(), 0);
        EXPECT_TRUE(gm().isPlayerInCar);
        EXPECT_EQ(gm().CurrentPlayerCarId, d);
        EXPECT_EQ(gm().currentCar.get(), obj(car));
        expectNear(position(car), spotAt, 1e-3f);
        EXPECT_EQ(spot->transform()->parent(), obj(car)->transform()) << "the spot rides along";
        EXPECT_FALSE(spot->activeSelf());
        for (const char* hiddenNow :
             {"Canvas/DummyCar", "DummyCarsPack", "DummyBikesPack", "Player", "UI/OnFoot"})
            EXPECT_FALSE(shown(hiddenNow)) << hiddenNow;
        for (const char* shownNow : {"UI/Car", "CarCam/Shake/Cam", "Canvas/SitOut"})
            EXPECT_TRUE(shown(shownNow)) << shownNow;
        EXPECT_TRUE(shown(car + "/Driver"));
        EXPECT_FALSE(shown(car + "/Seat"));
        EXPECT_EQ(comp<SmartCameraController>("CarCam")->Car.get(), obj(car))
            << "the car camera follows the test car";
        EXPECT_TRUE(controller(car).canControl());
    }
}

TEST_F(GameplayHudTest, RideEndsBackInTheOwnCar) {
    // Both cases swap the player's car for a test car and back. They differ only at the end: the
    // get-in button comes back for an owned car, not for a granted ride.
    for (bool ownCarOwned : {true, false}) {
        SCOPED_TRACE(ownCarOwned ? "own car owned" : "own car a granted ride");
        freshStart();
        if (ownCarOwned) own(0);
        arrive();
        gm().carchecks[0] = true;
        getInto(0);
        // Hidden by hand so that the last check can tell whether ending the ride showed it again.
        obj("UI/GetIn")->SetActive(false);
        // Driven into a spot and bought there: the own car is put away.
        put("Cars/Car0", {20, 0.05f, 60});
        steps(2);
        ASSERT_TRUE(shown("Canvas/DummyCar"));
        EXPECT_EQ(body("Cars/Car0").drag(), 100) << "the panel stops the car";
        const int d = 2;
        // Pins the offer to car 2, so that the test car cannot turn out to be the player's own car
        // 0.
        gm().dummyCarHandler->dummyindex = d;
        hud().OnDummyPanelRewarded();
        // The reward comes once the ad has run its length; 0.3 s is the margin for it to take
        // effect.
        Engine::runFor(mediation().showSeconds() + 0.3);
        EXPECT_TRUE(shown("Canvas/Granted"));
        EXPECT_FALSE(shown("Cars/Car0"));
        EXPECT_EQ(gm().currentCar.get(), obj(carPath(d)));

        hud().OnEndRide();
        EXPECT_FALSE(shown(carPath(d)));
        EXPECT_TRUE(shown("Cars/Car0"));
        EXPECT_EQ(gm().currentCar.get(), obj("Cars/Car0"));
        EXPECT_EQ(gm().CurrentPlayerCarId, 0);
        EXPECT_TRUE(controller("Cars/Car0").canControl());
        EXPECT_TRUE(shown("DummyCarsPack"));
        EXPECT_EQ(shown("UI/GetIn"), ownCarOwned);
    }
}

// The two-ad offer on the test-drive panel pays out through the HUD's seam.
TEST_F(GameplayHudTest, TwoAdOfferKeepsTheTestCar) {
    arrive();
    const int d = walkToSpot(0);
    // One listener only, or the invoke below would grant the car more than once.
    ASSERT_EQ(GameplayHudLink::OnDummyPanelRewarded2x.listenerCount(), 1);
    GameplayHudLink::OnDummyPanelRewarded2x.Invoke();
    // Ownership is saved under this key with the car's index added, so the car is still the
    // player's after the ride.
    EXPECT_EQ(Prefs().GetInt("CurrentGun" + std::to_string(d)), 1);
    EXPECT_TRUE(gm().isPlayerInCar);
    EXPECT_EQ(gm().CurrentPlayerCarId, d);
    GameplayHudLink::hideDummyCarPanel.Invoke();
    EXPECT_FALSE(shown("Canvas/DummyCar"));

    // Now owned: out, and in again, brings the spots back.
    gm().GameManager_Get_In_Get_Out_Car();
    // The same call gets the player out and in by turns. Hiding the spots between the two means
    // that only getting in can have brought them back.
    obj("DummyCarsPack")->SetActive(false);
    gm().GameManager_Get_In_Get_Out_Car();
    EXPECT_TRUE(shown("DummyCarsPack"));
}

TEST_F(GameplayHudTest, BikeRideCostsExactly5000) {
    // 5000 has to stay last: the checks after the loop get off the bike that this case bought.
    for (int balance : {4999, 5000}) {
        SCOPED_TRACE(balance);
        freshStart();
        arrive();
        setCoins(balance);
        walkToBikeSpot();
        EXPECT_EQ(gm().currentBikeHandler.get(),
                  comp<VL_BikeHandler>("DummyBikesPack/Stand/BikeSpot"));
        hud().btn_bikeRideCoins->Click();
        if (balance < 5000) {
            EXPECT_EQ(coins(), 4999);
            EXPECT_FALSE(shown("Bikes/Bike0"));
            EXPECT_TRUE(shown("Canvas/BikeRide"));
            continue;
        }
        EXPECT_EQ(coins(), 0);
        EXPECT_TRUE(gm().isPlayerInBike);
        EXPECT_EQ(gm().currentBike.get(), obj("Bikes/Bike0"));
        expectNear(position("Bikes/Bike0"), position("DummyBikesPack/Stand"), 1e-3f);
        for (const char* shownNow : {"Bikes/Bike0", "Bikes/Bike0/Cam", "Bikes/Bike0/Rider",
                                     "UI/Bike", "Canvas/GetOutBike"})
            EXPECT_TRUE(shown(shownNow)) << shownNow;
        for (const char* hiddenNow :
             {"Bikes/Bike0/Seat", "Player", "Canvas/BikeRide", "DummyBikesPack/Stand/BikeSpot",
              "DummyCarsPack", "DummyBikesPack", "UI/OnFoot"})
            EXPECT_FALSE(shown(hiddenNow)) << hiddenNow;
        EXPECT_TRUE(drawn("Bikes/Bike0/Cam"));
        EXPECT_TRUE(comp<BikeController>("Bikes/Bike0")->canControl());
        // Drag 0 leaves the bike free to roll; getting off sets it to 100 again so that it stays
        // where it was left.
        EXPECT_EQ(body("Bikes/Bike0").drag(), 0);
    }

    // Off again beside the seat marker; 10 s later the bike is put away.
    hud().btn_bikeRideGetOut->Click();
    expectNear(position("Player"), position("Bikes/Bike0/Seat") + Vector3{3, 0, 0}, 1e-3f);
    EXPECT_TRUE(shown("Player"));
    EXPECT_TRUE(shown("UI/OnFoot"));
    EXPECT_TRUE(shown("Bikes/Bike0/Seat"));
    EXPECT_FALSE(shown("Bikes/Bike0/Rider"));
    EXPECT_FALSE(drawn("Bikes/Bike0/Cam"));
    EXPECT_TRUE(drawn("Player/Cam"));
    EXPECT_FALSE(comp<BikeController>("Bikes/Bike0")->canControl());
    EXPECT_EQ(body("Bikes/Bike0").drag(), 100);
    EXPECT_FALSE(gm().isPlayerInBike);
    EXPECT_TRUE(shown("DummyCarsPack"));
    // 9.9 s and then 0.2 s more bracket the 10 s after which the bike is put away.
    Engine::runFor(9.9);
    EXPECT_TRUE(shown("Bikes/Bike0"));
    Engine::runFor(0.2);
    EXPECT_FALSE(shown("Bikes/Bike0"));
    EXPECT_TRUE(shown("Canvas/Slider"));
}

TEST_F(GameplayHudTest, TriggerEntriesOpenTheirPanelAndHaltTheVehicle) {
    struct Case {
        // A member pointer lets one loop call each handler directly, without driving into its
        // trigger.
        void (UiManager_Game::*entry)();
        const char* panel;
        // These two columns hold for the bike only: in the car each entry must open its panel and
        // stop the car.
        bool panelOnBike;
        bool haltsBike;
    };
    // On the bike the answers differ. The drag race halts it but shows no offer, while the
    // bike-ride and wall entries show their panel and let it roll. Two entries share the bike-ride
    // panel, and only the test-drive one stops the bike.
    const Case cases[] = {
        {&UiManager_Game::OnTestDrivePanelTrigger, "Canvas/DummyCar", true, true},
        {&UiManager_Game::OnTestDriveHelicopterTrigger, "Canvas/Heli", true, true},
        {&UiManager_Game::OnTestDriveBikePanelTrigger, "Canvas/BikeRide", true, true},
        {&UiManager_Game::OnTriggerStuntPoint, "Canvas/Stunt", true, true},
        {&UiManager_Game::OnTriggerDragRacePoint, "Canvas/DragRace", false, true},
        {&UiManager_Game::OnBikeRideTrigger, "Canvas/BikeRide", true, false},
        {&UiManager_Game::OnWallUnlockTrigger, "Canvas/WallUnlock", true, false},
    };
    for (bool onBike : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.panel) + (onBike ? " on the bike" : " in the car"));
            // Starts over for each pair, or a panel left open or a drag of 100 from the case
            // before would pass for this one's result.
            freshStart();
            own(0);
            arrive();
            ride(onBike);
            (hud().*c.entry)();
            EXPECT_EQ(shown(c.panel), !onBike || c.panelOnBike);
            if (onBike) {
                EXPECT_EQ(body("Bikes/Bike0").drag(), c.haltsBike ? 100 : 0);
            } else {
                EXPECT_EQ(body("Cars/Car0").drag(), 100);
                EXPECT_FALSE(controller("Cars/Car0").canControl());
            }
        }
    }
}

// Answers that let the vehicle go again do so only for a vehicle being driven: a car the
// player left stays parked.
TEST_F(GameplayHudTest, ClosingAPanelMovesOnlyWhatThePlayerDrives) {
    struct Case {
        const char* name;
        bool inCar;
        void (UiManager_Game::*open)();
        void (UiManager_Game::*close)();
        // Whether the car may drive once the panel is closed; the checks read controls, engine and
        // drag from this one value.
        bool carGoes;
    };
    // The two stunt answers open the same panel, but only cancel lets the car go; no leaves it
    // held. The cases on foot close panels that would free a driven car, and the parked one must
    // not stir.
    const Case cases[] = {
        {"stunt no", true, &UiManager_Game::OnTriggerStuntPoint, &UiManager_Game::OnStuntNo, false},
        {"stunt cancel", true, &UiManager_Game::OnTriggerStuntPoint, &UiManager_Game::OnCancel,
         true},
        {"race cancel", true, &UiManager_Game::OnTriggerDragRacePoint,
         &UiManager_Game::OnCancelDragRacePanel, true},
        {"bike cancel in the car", true, &UiManager_Game::OnBikeRideTrigger,
         &UiManager_Game::OnCancelBikeRide, true},
        {"bike cancel on foot", false, &UiManager_Game::OnBikeRideTrigger,
         &UiManager_Game::OnCancelBikeRide, false},
        {"wall cancel on foot", false, &UiManager_Game::OnWallUnlockTrigger,
         &UiManager_Game::OnWallUnlockCancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshStart();
        own(0);
        arrive();
        getInto(0);
        // A second call gets the player out again, so the car is parked with nobody in it.
        if (!c.inCar) gm().GameManager_Get_In_Get_Out_Car();
        (hud().*c.open)();
        (hud().*c.close)();
        // All three have to agree: a car with controls but drag 100 could not move, and one with
        // drag 0 but no controls could roll away from the player.
        EXPECT_EQ(controller("Cars/Car0").canControl(), c.carGoes);
        EXPECT_EQ(controller("Cars/Car0").engineRunning(), c.carGoes);
        EXPECT_EQ(body("Cars/Car0").drag(), c.carGoes ? 0 : 100);
    }
}

TEST_F(GameplayHudTest, PauseStopsTheCarAndResumeRestoresTimeScaleOnly) {
    own(0);
    arrive();
    getInto(0);
    // Given speed first, so that the stop on pausing is a real change from 12 m/s to 0.
    body("Cars/Car0").setVelocity({0, 0, 12});
    hud().OnPause();
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_TRUE(shown("Canvas/Pause"));
    EXPECT_TRUE(shown("UI/Car"));
    EXPECT_EQ(body("Cars/Car0").velocity(), Vector3{});
    Engine::runFor(0.5);
    hud().OnResume();
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(shown("Canvas/Pause"));
    // Resuming only lets time run again. The 12 m/s from before the pause must not come back; 0.5
    // m/s allows for the car settling.
    EXPECT_NEAR(body("Cars/Car0").velocity().magnitude(), 0, 0.5f);
}

TEST_F(GameplayHudTest, HomeAndRestartGoThroughTheFiveSecondCover) {
    arrive();
    hud().OnPause();
    hud().OnHome();
    EXPECT_TRUE(shown("Canvas/Cover"));
    // The cover lasts 5 s, so the old scene must still be there at 4.9 s and the menu at 5.1 s,
    // although the pause has set the time scale to 0.
    Engine::runFor(4.9);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Gameplay") << "real time, while paused";
    Engine::runFor(0.2);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "MainMenu");

    SceneManager::LoadScene("Gameplay");
    Engine::runFor(0.1);
    own(0);
    // Puts the player in the car so that the restart has something to undo: the scene's name is
    // the same before and after, and only the cleared state shows that it was loaded anew.
    getInto(0);
    hud().OnRestart();
    Engine::runFor(5.1);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Gameplay");
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(gm().isPlayerInCar) << "a new scene, a new manager";
    EXPECT_EQ(gm().insIndex, 0);
}

TEST_F(GameplayHudTest, LockedWallOpenedByARewardedAdStaysOpen) {
    own(0);
    arrive();
    getInto(0);
    GameObject* wall = Engine::createObject("Wall");
    wall->tag = "UnlockWall";
    wall->transform()->setPosition({0, 1, -80});
    wall->AddComponent<BoxCollider>()->setIsTrigger(true);
    // The number names the saved entry, so wall 2 is remembered as wall2.
    wall->AddComponent<LockedWallHandler>()->wallNumber = 2;
    wall->GetComponent<LockedWallHandler>()->areaName = "Harbour";
    put("Cars/Car0", {0, 0.05f, -80});
    steps(2);
    EXPECT_EQ(comp<Text>("Canvas/Area")->text, "Harbour");
    EXPECT_TRUE(shown("Canvas/WallUnlock"));
    EXPECT_EQ(gm().currentLoackedWallHandler.get(), wall->GetComponent<LockedWallHandler>());
    // The car is held while the offer is open, and has to get its controls back when the reward
    // opens the wall.
    EXPECT_FALSE(controller("Cars/Car0").canControl());

    watchRewarded(hud().btn_wallUnlockRewarded);
    EXPECT_FALSE(wall->activeSelf());
    EXPECT_EQ(Prefs().GetInt("wall2"), 1);
    EXPECT_FALSE(shown("Canvas/WallUnlock"));
    EXPECT_TRUE(shown("Canvas/Granted"));
    EXPECT_TRUE(controller("Cars/Car0").canControl());

    // A later visit: the wall takes itself away as it is set up.
    GameObject* again = Engine::createObject("Wall again");
    // Kept inactive until its number is set, so that the wall looks up the right saved entry when
    // it wakes.
    again->SetActive(false);
    again->AddComponent<LockedWallHandler>()->wallNumber = 2;
    again->SetActive(true);
    EXPECT_FALSE(again->activeSelf());
}

TEST_F(GameplayHudTest, JumpButtonComesBackAfterTwoSeconds) {
    arrive();
    // Shown by hand first, so that the button has something to hide.
    obj("Canvas/Jump")->SetActive(true);
    hud().JumpFix();
    EXPECT_FALSE(shown("Canvas/Jump"));
    // 1.9 s and then 0.2 s more bracket the 2 s for which the button stays away.
    Engine::runFor(1.9);
    EXPECT_FALSE(shown("Canvas/Jump"));
    Engine::runFor(0.2);
    EXPECT_TRUE(shown("Canvas/Jump"));
}

TEST_F(GameplayHudTest, CarEnterVoiceIsNotCutShort) {
    arrive();
    hud().PlayRandomEnterSound();
    auto& voice = *comp<AudioSource>("Sounds/Enter");
    ASSERT_TRUE(voice.isPlaying());
    EXPECT_FALSE(shown("Sounds/Bg"));
    const auto first = voice.clip;
    // Either clip may be picked, so the test remembers which one is playing.
    EXPECT_TRUE(first->name == "enter_a" || first->name == "enter_b");
    Engine::runFor(0.3);
    const float into = voice.time();
    hud().PlayRandomEnterSound();
    EXPECT_EQ(voice.clip, first);
    // The clip alone proves little, since a new pick could land on the same one; a restart would
    // show as a play time back near 0.
    EXPECT_GE(voice.time(), into) << "not restarted";
}

}  // namespace

namespace {

class GameplayHudGapsTest : public OpenWorldTest {};

// What the scene may leave out or get wrong costs the player nothing and leaves them able
// to play on.
TEST_F(GameplayHudGapsTest, GapsInTheSceneTakeNothing) {
    own(0);
    arrive();
    // Enough for the 5000 bike ride, so a refusal below cannot be put down to a lack of coins.
    setCoins(10000);
    // No spot recorded (a bike rider at a car spot records none): no ride, no coins.
    hud().OnDummyPanelCoins();
    hud().OnBikeCoinsBuy();
    EXPECT_EQ(coins(), 10000);
    EXPECT_FALSE(gm().isPlayerInCar);
    EXPECT_FALSE(gm().isPlayerInBike);

    // A get-in for a car the list does not have leaves the player on foot.
    gm().CurrentPlayerCarId = 7;
    gm().GameManager_Get_In_Get_Out_Car();
    EXPECT_TRUE(shown("Player"));
    EXPECT_FALSE(gm().isPlayerInCar);
    EXPECT_TRUE(Logger::contains("no player car 7 to get into"));

    // No stunt course: the offer does nothing.
    getInto(0);
    // Emptied after the player is in the car, so that accepting the stunt finds no course to go
    // to. The car must then be neither frozen nor moved.
    gm().stuntLevels.clear();
    const Vector3 at = position("Cars/Car0");
    hud().OnStuntYes();
    EXPECT_FALSE(body("Cars/Car0").isKinematic());
    expectNear(position("Cars/Car0"), at, 1e-3f);

    // Coins stop at the int range.
    setCoins(2147483640);
    // Only 7 more fit below the largest int. The plain sum, 2148483639, would be past it, so the
    // balance has to stop at 2147483647 rather than wrap to a negative number.
    hud().AddPlayerCoins(999999);
    EXPECT_EQ(coins(), 2147483647);
}

}  // namespace
