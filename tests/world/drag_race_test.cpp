/*
 * Runs whole drag races in the open-world scene and checks what the player sees, is paid and can
 * drive at each stage. A race has a fixed order: sit in car 0, reach the race point, accept, wait
 * 5 s for set-up, wait out the countdown, then have the game manager start the cars. From there
 * the tests place the cars by hand to bring about a win, a loss or a hold, and read the result
 * from panels, coins and the opponent's own fields. Coins are paid when the result panel closes,
 * so a test closes it before it counts them.
 */
#include "world/drag_race.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/render/particle_system.h"
#include "platform/ui/widgets.h"
#include "platform/vehicles/navigation_overlay.h"
#include "tests/core/vector_near.h"
#include "tests/world/open_world_fixture.h"
#include "view/rotators.h"

using namespace eng;
using namespace gearloft;
using gearloft::testing::OpenWorldTest;

namespace {

using eng::testing::expectNear;

class DragRaceTest : public OpenWorldTest {
protected:
    DragRaceManager& race() { return *DragRaceManager::instance; }
    DragRaceMovementAi& ai() { return *comp<DragRaceMovementAi>("Race/Opponent"); }
    // Fixes the fixture's helper to car 0. The call must stay qualified: this function hides the
    // inherited name, so a plain drive with two arguments would not compile.
    static void drive(Vector3 to) { OpenWorldTest::drive("Cars/Car0", to); }
    // In car 0 at the race point, accepted, and set up 5 s later.
    void setUpRace() {
        drive({150, 0.05f, 0});
        // A failed ASSERT in a helper leaves only the helper; the calling test carries on, so
        // later failures may only be echoes of this one.
        ASSERT_TRUE(shown("Canvas/DragRace"));
        gm().OnDragRaceYes();
        // Set-up comes 5 s after the answer; the extra 0.1 s puts the check safely past it.
        Engine::runFor(5.1);
        ASSERT_TRUE(shown("Canvas/Count123"));
    }
    // The countdown's end gives the camera and controls back; the opponent goes 5 s after
    // set-up.
    void countdownEnds() {
        Engine::runFor(5);
        // Both halves are needed: once the 5 s are over the opponent is enabled but stays on its
        // line until this call.
        gm().GameManager_Start_Car();
        frame();
    }
    void closePanel(const char* panel) {
        // Hiding the panel stands for the player closing it. The frame after it lets whatever
        // reacts to that run before a test reads coins or positions.
        obj(panel)->SetActive(false);
        frame();
    }
    // In car 0, racing for a second.
    void racing() {
        own(0);
        arrive();
        getInto(0);
        setUpRace();
        countdownEnds();
        // At 10 m/s² the opponent is doing about 10 m/s by now and is some 5 m down the strip.
        Engine::runFor(1);
    }
};

TEST_F(DragRaceTest, WinPays150AndPutsTheCarBackBesideThePoint) {
    own(0);
    arrive();
    getInto(0);
    // Starting from nothing makes the balance equal to the prize, so a double payment would read
    // 300.
    setCoins(0);
    drive({150, 0.05f, 0});
    EXPECT_TRUE(shown("Canvas/DragRace"));
    EXPECT_FALSE(controller("Cars/Car0").canControl()) << "halted at the offer";
    EXPECT_EQ(gm().dragRacePickupPosition.get(), obj("DragPoints/Point0"));
    EXPECT_EQ(race().currentDragRaceLevel.lvlObject.get(), obj("Race/Track"));

    gm().OnDragRaceYes();
    for (const char* o : {"DummyCarsPack", "DummyBikesPack", "Traffic"})
        EXPECT_FALSE(shown(o)) << o;
    EXPECT_TRUE(shown("Canvas/Fade"));
    EXPECT_TRUE(shown("Canvas/Cover"));
    // 4.9 s and then 0.2 s more bracket the 5 s set-up: nothing may appear before it, everything
    // right after.
    Engine::runFor(4.9);
    EXPECT_FALSE(shown("Canvas/Count123"));
    Engine::runFor(0.2);
    for (const char* o :
         {"Canvas/Count123", "Race/Track", "Race/Opponent", "Race/Opponent/View", "Canvas/Timer"})
        EXPECT_TRUE(shown(o)) << o;
    for (const char* o : {"UI/Car", "Canvas/SitOut", "Canvas/DragRace", "DragPoints"})
        EXPECT_FALSE(shown(o)) << o;
    // During the countdown the picture comes from the opponent's view; the car camera takes over
    // again once the race has been closed, checked near the end.
    EXPECT_TRUE(drawn("Race/Opponent/View"));
    EXPECT_FALSE(drawn("CarCam"));
    expectNear(position("Cars/Car0"), position("Race/PlayerStart"), 0.1f);
    expectNear(position("Race/Opponent"), {206, 1.5f, 0}, 1e-4f);
    EXPECT_FALSE(comp<NavigationOverlay>("Nav")->canvasEnabled());
    EXPECT_TRUE(controller("Cars/Car0").canControl());

    // Released 5 s later, it still waits for the player's camera.
    Engine::runFor(5.2);
    EXPECT_TRUE(ai().enabled());
    // 10.3 s have passed since the answer: 5 for set-up, 5 for the countdown, 0.3 over. A timer
    // running since set-up would read about 24.7, well outside the tolerance.
    EXPECT_NEAR(comp<Timer_Kivex>("Canvas/Timer")->timeLeft, 30, 0.3f);
    EXPECT_FLOAT_EQ(position("Race/Opponent").z, 0);
    EXPECT_FALSE(comp<CinematicRotation_Kivex>("Race/Opponent/Wheel")->enabled());
    gm().GameManager_Start_Car();
    Engine::runFor(0.5);
    // Half a second at 10 m/s² covers about 1.25 m, so 0.5 m shows real movement with room to
    // spare.
    EXPECT_GT(position("Race/Opponent").z, 0.5f);
    EXPECT_TRUE(comp<CinematicRotation_Kivex>("Race/Opponent/Wheel")->enabled());
    EXPECT_TRUE(shown("Race/Arrows"));

    // Counted before the win, so that the check at the end sees exactly one ad request for the
    // whole race.
    const int asked = interstitials();
    drive({200, 0.05f, 100});
    EXPECT_TRUE(shown("Canvas/RaceFinish"));
    EXPECT_FALSE(shown("Canvas/Timer"));
    EXPECT_FALSE(shown("Race/FinishPoint/Marker"));
    EXPECT_TRUE(comp<ParticleSystem>("Race/FinishPoint/Effect")->isPlaying());
    EXPECT_TRUE(ai().isStop);
    EXPECT_EQ(ai().currentSpeed, 0);
    EXPECT_FALSE(controller("Cars/Car0").canControl());
    EXPECT_EQ(coins(), 0) << "paid when the panel closes";

    closePanel("Canvas/RaceFinish");
    EXPECT_EQ(coins(), 150);
    expectNear(position("Cars/Car0"), position("DragPoints/Point0/Mark") + Vector3{5, 1, 0}, 0.1f);
    EXPECT_TRUE(controller("Cars/Car0").canControl());
    for (const char* o : {"DummyCarsPack", "DummyBikesPack", "DragPoints", "Canvas/SitOut",
                          "Race/FinishPoint/Marker"})
        EXPECT_TRUE(shown(o)) << o;
    for (const char* o : {"Race/Track", "Race/Opponent", "Race/Arrows"})
        EXPECT_FALSE(shown(o)) << o;
    EXPECT_FALSE(drawn("Race/Opponent/View"));
    EXPECT_TRUE(drawn("CarCam"));
    EXPECT_FALSE(shown("Traffic")) << "only TurnOnTraffic brings it back";
    EXPECT_TRUE(comp<NavigationOverlay>("Nav")->canvasEnabled());
    Engine::runFor(1);
    EXPECT_EQ(interstitials(), asked + 1);
}

// A car of two parts reaches the finish with both in one step, so the finish is heard twice:
// still one win and one payment.
TEST_F(DragRaceTest, OneRaceHasOneResult) {
    own(0);
    arrive();
    getInto(0);
    setCoins(0);
    // The second part has to be on the car before it reaches the line, or the finish would be
    // heard only once and the test would prove nothing.
    addCabin();
    setUpRace();
    countdownEnds();
    drive({200, 0.05f, 100});
    closePanel("Canvas/RaceFinish");
    // Gives a second payment or a late losing panel time to show up before the checks.
    Engine::runFor(0.5);
    EXPECT_EQ(coins(), 150);
    EXPECT_FALSE(shown("Canvas/RaceFail"));
}

TEST_F(DragRaceTest, LostRaceIgnoresTheLateArrivalAndTheNextCanBeWon) {
    own(0);
    arrive();
    getInto(0);
    setCoins(0);
    setUpRace();
    countdownEnds();
    // 100 m from rest at 10 m/s² takes about 4.5 s, so after 6 s the opponent is home while the
    // player has not moved.
    Engine::runFor(6);
    ASSERT_TRUE(shown("Canvas/RaceFail")) << "the opponent got there first";
    EXPECT_TRUE(race().isRaceFail);
    EXPECT_TRUE(ai().isStop);
    EXPECT_FALSE(controller("Cars/Car0").canControl());

    drive({200, 0.05f, 100});
    EXPECT_FALSE(shown("Canvas/RaceFinish"));
    closePanel("Canvas/RaceFail");
    EXPECT_EQ(coins(), 0);
    expectNear(position("Cars/Car0"), position("DragPoints/Point0/Mark") + Vector3{5, 1, 0}, 0.1f);

    setUpRace();
    // The lost race left this flag set; set-up has to clear it for the new race.
    EXPECT_FALSE(race().isRaceFail);
    countdownEnds();
    drive({200, 0.05f, 100});
    ASSERT_TRUE(shown("Canvas/RaceFinish"));
    closePanel("Canvas/RaceFinish");
    EXPECT_EQ(coins(), 150);
}

TEST_F(DragRaceTest, PlayerInFrontHoldsTheOpponentWhichThenStartsFromStandstill) {
    racing();
    // Makes sure there is speed to lose, otherwise the standstill check further down would pass
    // without testing anything.
    ASSERT_GT(ai().currentSpeed, 5);
    const float z = position("Race/Opponent").z;
    // x 206 is the opponent's lane, so this puts the player 5 m straight ahead of it; x 200
    // further down is the player's own lane.
    drive({206, 0.05f, z + 5});
    EXPECT_TRUE(ai().isStop);
    frame();
    const float held = position("Race/Opponent").z;
    Engine::runFor(1);
    EXPECT_FLOAT_EQ(position("Race/Opponent").z, held);
    EXPECT_FALSE(comp<CinematicRotation_Kivex>("Race/Opponent/Wheel")->enabled());

    drive({200, 0.05f, -50});
    EXPECT_FALSE(ai().isStop);
    frame();
    // One frame at 10 m/s² gives about 0.17 m/s, while a speed kept through the hold would still
    // be near 10.
    EXPECT_LT(ai().currentSpeed, 0.5f) << "from standstill, not the 10 m/s it had";
    Engine::runFor(0.5);
    EXPECT_GT(position("Race/Opponent").z, held + 0.5f);
}

// Held and let go between two of its frames: it drives on once, not twice as fast.
TEST_F(DragRaceTest, HoldAndReleaseInOneFrameDrivesOnce) {
    racing();
    ai().StopCar();
    ai().StartCar();
    const float z0 = position("Race/Opponent").z;
    const int n = 30;
    Engine::runFrames(n);
    const float dt = 1.0f / 60;
    // Each frame adds 10 x dt to the speed and then moves by it, so n frames cover 10 x dt² x n(n
    // + 1) / 2: for 30 frames 1.29 m, ending at 5 m/s. Driving on twice per frame would miss both
    // figures.
    EXPECT_NEAR(position("Race/Opponent").z - z0, 10 * dt * dt * n * (n + 1) / 2, 0.02f);
    EXPECT_NEAR(ai().currentSpeed, 10 * dt * n, 1e-3f);
}

// A car is normally halted at an offer and let go by the answer. With no panel to answer, a halt
// here would leave the player stuck, so the car must keep its controls.
TEST_F(DragRaceTest, APointThatNamesNoTrackOffersNoRace) {
    own(0);
    arrive();
    getInto(0);
    GameObject* point = Engine::createObject("Stray point");
    point->tag = "DragRace";
    point->transform()->setPosition({0, 1, -90});
    point->AddComponent<BoxCollider>()->setIsTrigger(true);
    point->AddComponent<DragRaceLevelId>()->LevelId = 5;
    drive({0, 0.05f, -90});
    EXPECT_TRUE(Logger::contains("drag-race point \"Stray point\" names no race track"));
    EXPECT_FALSE(shown("Canvas/DragRace"));
    EXPECT_TRUE(controller("Cars/Car0").canControl());
}

TEST_F(DragRaceTest, SetUpOnFootDoesNothing) {
    arrive();
    gm().OnDragRaceYes();
    // Runs past the 5 s set-up, so one that was merely delayed would be caught too.
    Engine::runFor(5.2);
    EXPECT_FALSE(shown("Canvas/Count123"));
    EXPECT_FALSE(shown("Race/Track"));
    EXPECT_FALSE(shown("Race/Opponent"));
    EXPECT_EQ(race().randomAiCarNum, 0);
}

}  // namespace

namespace {

// The board's distance and gap for the cars at given points along the strip; the finish
// marker stands at z 100.
TEST_F(DragRaceTest, BoardShowsTheDistanceToGoAndTheGap) {
    own(0);
    arrive();
    getInto(0);
    GameObject* holder = Engine::createObject("Board Holder");
    GameObject* panel = Engine::createObject("Board");
    panel->SetActive(false);
    // The component sits on an object that stays active and switches a separate panel; on the
    // panel itself it would stop updating once hidden and could not show it again.
    auto* board = holder->AddComponent<DragRaceBoard>();
    board->board = panel;
    board->distance = Engine::createObject("Distance")->AddComponent<Text>();
    board->gap = Engine::createObject("Gap")->AddComponent<Text>();
    frame();
    EXPECT_FALSE(panel->activeSelf()) << "no race yet";

    setUpRace();
    countdownEnds();
    Engine::runFor(1);
    // Keeps the opponent where each case puts it instead of driving on before the texts are read.
    ai().StopCar();
    frame();
    struct Case {
        float car, opponent;
        const char *distance, *gap;
    };
    // Only the distance along the strip counts: the lanes are 6 m apart, yet 0 against 0 is level.
    // Figures are rounded to whole metres: 30 against 20.4 is 9.6, shown as 10; 90.4 leaves 9.6 to
    // go, shown as 10, and its lead of 0.4 rounds to nothing, so level.
    for (const Case& c : {Case{0, 0, "Finish 100 m", "Level"},
                          Case{30, 20.4f, "Finish 70 m", "Ahead 10 m"},
                          Case{10, 25.4f, "Finish 90 m", "Behind 15 m"},
                          Case{90.4f, 90, "Finish 10 m", "Level"}}) {
        put("Cars/Car0", {200, 0.05f, c.car});
        put("Race/Opponent", {206, 1.5f, c.opponent});
        frame();
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_EQ(board->distance->text, c.distance) << c.car;
        EXPECT_EQ(board->gap->text, c.gap) << c.car << " against " << c.opponent;
    }

    // The win hides the timer, and the board with it.
    drive({200, 0.05f, 100});
    frame();
    ASSERT_TRUE(shown("Canvas/RaceFinish"));
    EXPECT_FALSE(panel->activeSelf());
}

// Reaching the finish at speed, the car brakes to rest past the line instead of halting
// within a physics step, and ends held as any stopped car is.
TEST_F(DragRaceTest, CarAtTheFinishBrakesToRestWithoutAJolt) {
    racing();
    put("Cars/Car0", {200, 0.05f, 80});
    body("Cars/Car0").setVelocity({0, 0, 40});
    float before = 40, hardest = 0;
    bool won = false;
    for (int i = 0; i < 60 * 15 && before > 0.05f; ++i) {
        frame();
        won = won || shown("Canvas/RaceFinish");
        const float now = body("Cars/Car0").velocity().magnitude();
        // Speed lost in one frame times 60 gives m/s², counted only from the win on. Losing 0.5
        // m/s in a frame reads 30; stopping dead from 40 m/s would read 2400.
        if (won) hardest = std::max(hardest, (before - now) * 60);
        before = now;
    }
    ASSERT_TRUE(won);
    // The loop also ends after 15 s, so being at rest has to be checked on its own.
    EXPECT_LT(before, 0.05f) << "at rest";
    EXPECT_GT(hardest, DragRaceManager::kFinishBraking * 0.9f);
    EXPECT_LT(hardest, 30) << "m/s² at most, about 3 g";
    EXPECT_GT(position("Cars/Car0").z, 110) << "rolled on past the line";
    EXPECT_EQ(body("Cars/Car0").drag(), 100) << "held as a stopped car";
    EXPECT_FALSE(controller("Cars/Car0").canControl());
}

}  // namespace

