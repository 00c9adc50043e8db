/*
 * Takes cars through the garage and checks what each stage leaves behind: the gate, the cameras,
 * the garage screen, the road HUD and the car's body. A test gets into a car, brings it to one of
 * the fixed spots with drive(), and lets time pass with Engine::runFor(), because the gate and the
 * entry into the bay are not instant. The later tests call the garage's own methods directly, to
 * reach the exit without a normal entry.
 */
#include "garage/car_customization.h"

#include "platform/physics/physics.h"
#include "platform/vehicles/navigation_overlay.h"
#include "platform/vehicles/vehicle_controller.h"
#include "tests/core/vector_near.h"
#include "tests/garage/garage_fixture.h"

using namespace eng;
using namespace gearloft;
using eng::testing::expectNear;
using gearloft::testing::GarageTest;

namespace {

class CarCustomizationTest : public GarageTest {
protected:
    // Spots of the garage building: in front of the gate, just inside it (still in the outer
    // trigger), past the outer trigger, on the road away.
    static constexpr Vector3 kApproach{0, 0.05f, -115}, kInside{0, 0.05f, -133.5f},
        kPastTheGate{0, 0.05f, -136}, kRoad{0, 0.05f, -95};
    Animator& gate() { return *comp<Animator>("Garage/Gate"); }
    float doorHeight() { return obj("Garage/Gate/Door")->transform()->localPosition().y; }
    NavigationOverlay& nav() { return *comp<NavigationOverlay>("Nav"); }
    // The HUD as the road has it: the car's controls, camera, sit-out, pause and navigation.
    void expectRoadHud(bool road) {
        // The five go on and off together, so one left behind in either direction fails.
        EXPECT_EQ(shown("UI/Car"), road);
        EXPECT_EQ(drawn("CarCam"), road);
        EXPECT_EQ(shown("Canvas/SitOut"), road);
        EXPECT_EQ(shown("Canvas/PauseBtn"), road);
        EXPECT_EQ(nav().canvasEnabled(), road);
    }
};

TEST_F(CarCustomizationTest, TheGateOpensBeforeAnOwnedCarAndClosesBehindIt) {
    // The same drive is made with and without owning the car, so ownership alone decides whether
    // the gate moves. freshStart() keeps one round from reaching into the next.
    for (bool owned : {false, true}) {
        SCOPED_TRACE(owned ? "owned" : "test drive");
        freshStart();
        if (owned) own(1);
        arrive();
        gm().carchecks[1] = true;
        getInto(1);
        frame();
        EXPECT_EQ(gate().stateName(), "Closed");
        drive("Cars/Car1", kApproach);
        // Enough for the door's full way up, from 2.25 to 6.75.
        Engine::runFor(1.05);
        EXPECT_EQ(gate().stateName(), owned ? "Open" : "Closed");
        EXPECT_NEAR(doorHeight(), owned ? 6.75f : 2.25f, 1e-3f);
        EXPECT_EQ(shown("Canvas/SitOut"), !owned);
        drive("Cars/Car1", kRoad);
        Engine::runFor(0.5);
        // The state already reads Closed while the door is still moving. Halfway down would be
        // 4.5, and the bounds of 3 and 6 leave room around it.
        EXPECT_EQ(gate().stateName(), "Closed");
        if (owned) {
            EXPECT_GT(doorHeight(), 3) << "on its way down";
            EXPECT_LT(doorHeight(), 6);
        }
        Engine::runFor(0.5);
        EXPECT_NEAR(doorHeight(), 2.25f, 1e-3f);
        EXPECT_TRUE(shown("Canvas/SitOut"));
    }
}

TEST_F(CarCustomizationTest, IntoTheBayTwoSecondsAfterTheInnerTriggerAndOutOnTheRoad) {
    own(0);
    arrive();
    getInto(0);
    data(0).speed = 400;
    RigidBody& rb = body("Cars/Car0");
    // Set so that the change shows: in the bay the constraints are FreezePositionZ alone and after
    // the exit None, so this one is replaced and does not come back.
    rb.setConstraints(RigidBodyConstraints::FreezeRotationX);
    // Driven through the gate, the car meets the inner trigger before it leaves the outer one,
    // so the sit-out button does not come back on the way in.
    for (Vector3 at : {kApproach, Vector3{0, 0.05f, -131}}) {
        drive("Cars/Car0", at);
        Engine::runFor(0.3);
        EXPECT_FALSE(shown("Canvas/SitOut")) << at.z;
    }
    drive("Cars/Car0", kInside);
    EXPECT_EQ(gate().stateName(), "Closed");
    EXPECT_TRUE(drawn("Garage/EnterCam"));
    drive("Cars/Car0", kPastTheGate);
    EXPECT_FALSE(shown("Canvas/SitOut"));
    // The two waits close in on the delay: no garage screen after 1.85 seconds, but there after
    // 2.05.
    Engine::runFor(1.85);
    EXPECT_FALSE(shown("GarageUI"));

    Engine::runFor(0.2);
    EXPECT_TRUE(drawn("Garage/GarageCam"));
    EXPECT_FALSE(drawn("Garage/EnterCam"));
    EXPECT_TRUE(shown("GarageUI"));
    EXPECT_FLOAT_EQ(ui().topSpeedFillAmount->fillAmount(), 0.4f) << "the garage shows the car";
    EXPECT_TRUE(shown("Cars/Car0"));
    const Transform* bay = obj("Garage/Bay")->transform();
    expectNear(flat(position("Cars/Car0")), flat(bay->position()), 0.05f);
    EXPECT_NEAR(Quaternion::Angle(obj("Cars/Car0")->transform()->rotation(), bay->rotation()), 0,
                1);
    EXPECT_EQ(rb.constraints(), RigidBodyConstraints::FreezePositionZ);
    EXPECT_EQ(rb.drag(), 0) << "not the stopped car's brake drag";
    EXPECT_FALSE(rb.isKinematic());
    EXPECT_FALSE(controller("Cars/Car0").engineRunning());
    EXPECT_FALSE(controller("Cars/Car0").canControl());
    expectRoadHud(false);

    // The car stays in the bay while the garage works on it.
    Engine::runFor(2);
    // Only z is compared, the axis the constraint holds.
    EXPECT_NEAR(position("Cars/Car0").z, bay->position().z, 1e-3f);

    // Changed in the bay, so that the saved camber read at the end shows the exit stores what was
    // done here.
    controller("Cars/Car0").SetFrontCamber(2.5f);
    const int before = clicks();
    building().GarageExit();
    EXPECT_EQ(clicks() - before, 1);
    EXPECT_FALSE(drawn("Garage/GarageCam"));
    EXPECT_FALSE(drawn("Garage/EnterCam"));
    EXPECT_FALSE(shown("GarageUI"));
    // No time is run after GarageExit(), so the move to the exit, the constraints and the HUD must
    // all be done when the call returns.
    expectNear(position("Cars/Car0"), position("Garage/Exit"), 1e-3f);
    EXPECT_EQ(rb.constraints(), RigidBodyConstraints::None) << "the ones it had before went too";
    EXPECT_TRUE(controller("Cars/Car0").engineRunning());
    EXPECT_TRUE(controller("Cars/Car0").canControl());
    expectRoadHud(true);
    EXPECT_FLOAT_EQ(Prefs().GetFloat("Car0_Vehicle_FrontCamber"), 2.5f);
    EXPECT_FLOAT_EQ(Prefs().GetFloat("Car0_Vehicle_RearSuspension"), 0.25f);
}

TEST_F(CarCustomizationTest, LeavingWithoutHavingEnteredStillPutsTheCarAtTheExit) {
    own(0);
    arrive();
    getInto(0);
    gm().GameManager_Off_Car();
    // Car_Customization_Start() has not run, so the exit cannot count on anything an entry would
    // have set up.
    building().GarageExit();
    expectNear(position("Cars/Car0"), position("Garage/Exit"), 1e-3f);
    expectRoadHud(true);
    EXPECT_TRUE(controller("Cars/Car0").canControl());
}

// Whatever the scene leaves out is skipped: no car, no HUD, no gate.
TEST_F(CarCustomizationTest, AGarageWithoutItsPartsDoesWhatItCan) {
    arrive();
    building().Car_Customization_Garage_Gate.reset();
    // The gate reference is empty now, and the call has to come back without touching an Animator.
    building().GameManager_Garage_Gate_Open_Close(true);
    // Called directly, with no trigger and no car, so the screen has to be up without any wait.
    building().Car_Customization_Start();
    EXPECT_TRUE(shown("GarageUI"));
    EXPECT_FALSE(shown("Canvas/PauseBtn"));
    building().GarageExit();
    EXPECT_FALSE(shown("GarageUI"));
    EXPECT_TRUE(shown("Canvas/PauseBtn"));
}

}  // namespace
