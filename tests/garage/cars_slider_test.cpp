/*
 * Taps the slider panel's car buttons in the open world, plays the rewarded ad through and reads
 * what became of the car, the player and the panel. Each test first arrives in the world, then
 * openSlider() ties the panel to a test-drive spot, and tap() presses a button and runs the clock
 * past the ad. OnSelectCar leaves the car parked beside the player, while OnRewardedCar seats the
 * player in it. The last two tests cover the ways to get nothing: a skipped ad and an index with
 * no car.
 */
#include "garage/cars_slider.h"

#include <string>

#include "platform/sdk/ad_mediation.h"
#include "tests/world/open_world_fixture.h"
#include "world/test_drive.h"

using namespace eng;
using namespace gearloft;
using gearloft::testing::OpenWorldTest;

namespace {

class CarsSliderTest : public OpenWorldTest {
protected:
    // Looked up anew at each call, so it still finds the right handler after freshStart() in the
    // skipped-ad test.
    static CarsSliderHandler& slider() { return *comp<CarsSliderHandler>("Canvas/Slider"); }
    // The slider opened on the HUD, belonging to test-drive spot 1.
    void openSlider() {
        // The spot is set before the panel is switched on, and the frame at the end lets the panel
        // start before a button is tapped. The click source gets a clip here because the first
        // test counts its plays.
        slider().VL_DummyCar = comp<VL_DummyCar_Handler>("DummyCarsPack/Spot1");
        obj("Canvas/Slider")->SetActive(true);
        comp<AudioSource>("Sounds/Click")->clip = AudioClip::Create("slider_click", 0.1f);
        frame();
    }
    // A tap on a car's button, then the ad watched to its close (or skipped).
    void tap(bool earned, void (CarsSliderHandler::*button)(int), int car) {
        // A failed ASSERT in a helper leaves only the helper: the test itself carries on, and its
        // later checks fail too.
        ASSERT_TRUE(mediation().isReady(sdk::AdFormat::Rewarded));
        // The outcome has to be set before the button starts the ad. An earned ad needs no
        // setting.
        if (!earned) mediation().setNextRewardOutcome(sdk::RewardOutcome::Skipped);
        (slider().*button)(car);
        // The extra 0.3 s carries the clock past the ad's end, so that its close and the reward
        // have been handled when the checks run.
        Engine::runFor(mediation().showSeconds() + 0.3);
    }
    static VL_Player_Car& playerCar(int car) {
        return *comp<VL_Player_Car>("Cars/Car" + std::to_string(car));
    }
    // Where the player stood, 3.5 m to the side; the car then settles on the ground.
    void expectBesidePlayer(const std::string& car) {
        const Vector3 p = position(car), player = position("Player");
        EXPECT_NEAR(p.x, player.x + 3.5f, 0.2f);
        EXPECT_NEAR(p.z, player.z, 0.2f);
        // Height is bounded only from above, as the car drops from where it was placed.
        EXPECT_LT(p.y, 2.01f);
    }
};

TEST_F(CarsSliderTest, AnEarnedAdParksTheCarBesideThePlayerForBoarding) {
    arrive();
    openSlider();
    // The count is taken after the panel has opened, so the difference of one belongs to the tap
    // alone.
    const int clicksBefore = int(comp<AudioSource>("Sounds/Click")->playCount());
    tap(true, &CarsSliderHandler::OnSelectCar, 1);
    EXPECT_EQ(int(comp<AudioSource>("Sounds/Click")->playCount()), clicksBefore + 1);

    expectBesidePlayer("Cars/Car1");
    EXPECT_TRUE(shown("Cars/Car1"));
    EXPECT_FALSE(body("Cars/Car1").isKinematic());
    EXPECT_FLOAT_EQ(body("Cars/Car1").drag(), 0);
    EXPECT_FALSE(shown("Cars/Car1/Driver"));
    EXPECT_TRUE(shown("Cars/Car1/Seat"));
    EXPECT_FALSE(controller("Cars/Car1").canControl());
    EXPECT_EQ(gm().CurrentPlayerCarId, 1);
    EXPECT_TRUE(gm().carcheck(1));
    EXPECT_EQ(gm().dummyCarHandler.get(), slider().VL_DummyCar.get());
    EXPECT_EQ(slider().VL_DummyCar->dummyindex, 1);
    EXPECT_TRUE(slider().isCallBack);
    EXPECT_FALSE(shown("Canvas/Slider"));
    EXPECT_FALSE(gm().isPlayerInCar);  // parked, not boarded
}

TEST_F(CarsSliderTest, AnEarnedAdPutsThePlayerAtTheWheelOfTheCar) {
    own(0);
    arrive();
    getInto(0);  // already driving car 0, which goes
    openSlider();
    tap(true, &CarsSliderHandler::OnRewardedCar, 2);

    EXPECT_TRUE(gm().isPlayerInCar);
    EXPECT_FALSE(shown("Cars/Car0"));
    EXPECT_TRUE(shown("Cars/Car2"));
    // The Player object is hidden by now, but its position is still what the car's place is
    // measured from.
    expectBesidePlayer("Cars/Car2");
    EXPECT_EQ(gm().currentCar.get(), obj("Cars/Car2"));
    EXPECT_EQ(gm().CurrentPlayerCarId, 2);
    EXPECT_EQ(gm().currentV3Controller.get(), &controller("Cars/Car2"));
    EXPECT_TRUE(controller("Cars/Car2").canControl());
    EXPECT_TRUE(drawn("CarCam"));
    EXPECT_TRUE(shown("UI/Car"));
    EXPECT_FALSE(shown("Player"));
    EXPECT_FALSE(drawn("Player/Cam"));
    EXPECT_TRUE(shown("Cars/Car2/Driver"));
    EXPECT_FALSE(shown("Cars/Car2/Seat"));
    EXPECT_TRUE(shown("Canvas/SitOut"));
    EXPECT_FALSE(shown("DummyCarsPack"));
    EXPECT_FALSE(shown("DummyBikesPack"));
    EXPECT_FALSE(shown("Canvas/Slider"));
    EXPECT_TRUE(shown("Canvas/Granted"));
    EXPECT_FALSE(body("Cars/Car2").isKinematic());
    EXPECT_FLOAT_EQ(body("Cars/Car2").drag(), 0);
    EXPECT_TRUE(slider().isCallBack);
}

// A skipped ad pays no reward: the panel and the cars stay as they were.
TEST_F(CarsSliderTest, ASkippedAdBringsNoCar) {
    // Both handlers have the same signature, so one loop can drive them. freshStart() keeps the
    // second pass from inheriting the world the first one left.
    for (auto button : {&CarsSliderHandler::OnSelectCar, &CarsSliderHandler::OnRewardedCar}) {
        freshStart();
        arrive();
        openSlider();
        const Vector3 before = position("Cars/Car1");
        tap(false, button, 1);
        EXPECT_TRUE(shown("Canvas/Slider"));
        EXPECT_FALSE(slider().isCallBack);
        // The tapped car is 1, so an id still at 0 shows that the tap did not select it.
        EXPECT_EQ(gm().CurrentPlayerCarId, 0);
        EXPECT_FALSE(gm().isPlayerInCar);
        EXPECT_NEAR(position("Cars/Car1").x, before.x, 0.01f);
        EXPECT_FALSE(shown("Canvas/Granted"));
    }
}

// A button the scene gives an index past the car list brings nothing and says so.
TEST_F(CarsSliderTest, AButtonForNoCarBringsNothing) {
    arrive();
    openSlider();
    // Car indices run from 0 to kCars - 1, so kCars, 3 here, is the first with no car. The ad is
    // earned, which leaves the index as the only ground for bringing nothing.
    tap(true, &CarsSliderHandler::OnRewardedCar, kCars);
    EXPECT_TRUE(eng::Logger::contains("CarsSliderHandler: no player car 3"));
    EXPECT_FALSE(gm().isPlayerInCar);
    EXPECT_TRUE(shown("Canvas/Slider"));
}

}  // namespace
