/*
 * Drives the fixture's settled car through scripted axes and buttons, lets the physics run for a
 * number of steps or seconds, and then compares speed, position, wheel state and saved settings
 * with bounds. An axis or button keeps its value until it is set again, and the car keeps its
 * pose, velocity and fittings, so loops over several cases set again whatever the case before
 * could have changed. The preference store and the active vehicle are shared by all cars rather
 * than held by one.
 */
#include <cmath>

#include "platform/store/settings_store.h"
#include "tests/vehicles/vehicle_fixture.h"

namespace eng::testing {
namespace {

TEST_F(CarTest, ThrottleAcceleratesUpToTheMaximumSpeedAndNoFurther) {
    c->maxSpeed = 60;
    c->AllowControl();
    hold("Vertical", 1);
    seconds(2);
    EXPECT_GT(c->speed(), 20);
    float fastest = 0;
    // 600 steps of 0.02 s are 12 s. The speed is sampled after each step, so a brief overshoot of
    // the limit fails the test even if the car has dropped back by the end.
    for (int i = 0; i < 600; ++i) {
        steps(1);
        fastest = std::max(fastest, c->speed());
    }
    EXPECT_LE(fastest, 60.0f);
    EXPECT_GT(c->speed(), 55);  // and it gets there
    EXPECT_GT(at().z, 100);
    EXPECT_NEAR(at().x, 0, 0.5f);
}

// No drive without both a running engine and control; the steering ignores forbidden input.
TEST_F(CarTest, KilledEngineOrForbiddenControlGivesNoDrive) {
    struct Case {
        const char* name;
        bool engine, control;
    };
    for (Case k : {Case{"killed engine", false, true}, Case{"no control", true, false},
                   Case{"parked", false, false}}) {
        SCOPED_TRACE(k.name);
        const Vector3 from = at();
        // Both switches are set in every case because the same car carries over. Steering follows
        // control alone: the killed engine case still reads 1, while the two cases without control
        // read 0 with the axis held.
        k.engine ? c->StartEngine() : c->KillEngine();
        c->setCanControl(k.control);
        hold("Vertical", 1);
        hold("Horizontal", 1);
        seconds(3);
        EXPECT_LT(c->speed(), 0.5f);
        EXPECT_LT(Vector3::Distance(at(), from), 0.05f);
        EXPECT_EQ(c->steerInput(), k.control ? 1.0f : 0.0f);
    }
}

TEST_F(CarTest, BrakePedalAndHandbrakeStopTheCar) {
    c->AllowControl();
    for (const char* how : {"pedal", "handbrake"}) {
        SCOPED_TRACE(how);
        // The pedal pass leaves the axis at -1 and the car possibly rolling backwards, so each
        // pass drives forward afresh. The ASSERT on the speed reached matters because a car that
        // never moved would pass the stopping check at once.
        hold("Vertical", 1);
        Input::releaseButton("Handbrake");
        seconds(4);
        const float moving = c->speed();
        ASSERT_GT(moving, 40);
        if (std::string(how) == "pedal") {
            hold("Vertical", -1);
        } else {
            // The throttle is let go so that the handbrake alone has to stop the car.
            hold("Vertical", 0);
            Input::pressButton("Handbrake");
        }
        float t = 0;
        // Here t counts simulated seconds. The loop gives up at 6, beyond the allowed 4, so a car
        // that doesn't brake fails the check instead of hanging the test.
        for (; t < 6 && c->speed() > 1; t += 0.02f) steps(1);
        EXPECT_LT(t, 4) << "from " << moving << " km/h";
        // held on, the pedal then reverses slowly; the handbrake keeps it still
        seconds(1);
        EXPECT_LT(c->speed(), 30);
        if (std::string(how) == "handbrake") {
            EXPECT_LT(c->speed(), 1);
        }
    }
}

TEST_F(CarTest, SteeringTurnsTheCarTheWayAsked) {
    c->AllowControl();
    for (float dir : {1.0f, -1.0f}) {
        SCOPED_TRACE(dir);
        // Each direction starts from the same pose, facing +z and at rest. Multiplying by dir then
        // lets one bound serve both turns: x = -3 with dir = -1 counts as 3.
        c->transform()->SetPositionAndRotation({0, 1, 0}, Quaternion::identity());
        rb->setVelocity({});
        rb->setAngularVelocity({});
        hold("Vertical", 0.6f);
        hold("Horizontal", dir);
        seconds(3);
        EXPECT_GT(at().x * dir, 2);
        EXPECT_GT(c->transform()->forward().x * dir, 0.3f);
        EXPECT_EQ(c->wheelCollider(WheelSlot::RearLeft)->steerAngle, 0);
        EXPECT_GT(c->wheelCollider(WheelSlot::FrontRight)->steerAngle * dir, 5);
    }
}

TEST_F(CarTest, NitrousAndTurboRaiseTheDriveOnlyWhenFittedAndUsed) {
    c->AllowControl();
    struct Case {
        const char* name;
        bool nitrous, turbo, button;
        bool faster;
    };
    float plain = 0;
    for (Case k :
         {Case{"plain", false, false, true, false},
          Case{"nitrous not fitted", false, false, true, false},
          Case{"nitrous fitted, not used", true, false, false, false},
          Case{"nitrous", true, false, true, true}, Case{"turbo", false, true, false, true}}) {
        SCOPED_TRACE(k.name);
        c->transform()->SetPositionAndRotation({0, 1, 0}, Quaternion::identity());
        rb->setVelocity({});
        c->SetNitrous(k.nitrous);
        c->SetTurbo(k.turbo);
        k.button ? Input::pressButton("Nitrous") : Input::releaseButton("Nitrous");
        hold("Vertical", 1);
        seconds(3);
        const float v = c->speed();
        hold("Vertical", 0);
        seconds(0.02f);
        // The first case sets the baseline, with the button pressed but nothing fitted, so it must
        // stay first. With a baseline of 50 km/h, a boosted run must exceed 54 and any other must
        // lie within 49 to 51.
        if (plain == 0) plain = v;
        if (k.faster)
            EXPECT_GT(v, plain * 1.08f);
        else
            EXPECT_NEAR(v, plain, plain * 0.02f);
    }
    EXPECT_LT(c->nitrousLeft(), 0.6f);  // three seconds of a five-second bottle, less refill
}

TEST_F(CarTest, DownForcePressesTheCarOntoTheRoadWithSpeed) {
    c->AllowControl();
    c->maxSpeed = 100;
    VehicleController* other = car("Other", {10, 1, 0});
    other->AllowControl();  // both cars read the same throttle
    c->downForce = 0;
    other->downForce = 100;
    hold("Vertical", 1);
    seconds(12);
    // The down force grows with speed, so comparing ride heights means something only once both
    // cars are fast.
    ASSERT_GT(c->speed(), 90);
    ASSERT_GT(other->speed(), 90);
    // 100 % of the weight at 100 km/h: the springs give about twice the sag
    EXPECT_LT(other->transform()->position().y, at().y - 0.05f);
}

TEST_F(CarTest, SuspensionAndCamberSettersReachTheWheels) {
    c->SetFrontSuspension(0.18f);
    c->SetRearSuspension(0.25f);
    c->SetFrontCamber(4);
    c->SetRearCamber(-2);
    for (WheelSlot s : {WheelSlot::FrontLeft, WheelSlot::FrontRight})
        EXPECT_EQ(c->wheelCollider(s)->suspensionDistance, 0.18f);
    for (WheelSlot s : {WheelSlot::RearLeft, WheelSlot::RearRight})
        EXPECT_EQ(c->wheelCollider(s)->suspensionDistance, 0.25f);
    EXPECT_EQ(c->suspensionDistance(WheelSlot::FrontLeft), 0.18f);
    EXPECT_EQ(c->camber(WheelSlot::FrontLeft), 4);
    EXPECT_EQ(c->camber(WheelSlot::RearLeft), -2);
    // Bad values are handled in two ways: a negative suspension distance is clamped to 0, while a
    // camber that is not a number is refused with a log message and the previous -2 stays.
    c->SetFrontSuspension(-1);
    EXPECT_EQ(c->frontSuspension(), 0);
    c->SetRearCamber(NAN);
    EXPECT_EQ(c->rearCamber(), -2);
    EXPECT_TRUE(Logger::contains("camber must be finite"));

    // the wheel models lean: tops out for positive camber, in for negative
    c->SetFrontSuspension(0.3f);
    // The front travel was just clamped to 0. With it restored, the wheels need time to settle
    // before the models' poses are read.
    seconds(1);
    auto tilt = [&](WheelSlot s) {
        Vector3 up = c->wheel(s).model->up();
        return std::atan2(up.x, up.y) * Mathf::Rad2Deg;  // positive: top towards +x
    };
    // Camber is mirrored across the car: at 4 degrees the left wheel's top leans towards -x and
    // reads -4, the right one's towards +x and reads 4. The rear's -2 swaps the signs.
    EXPECT_NEAR(tilt(WheelSlot::FrontLeft), -4, 0.5f);
    EXPECT_NEAR(tilt(WheelSlot::FrontRight), 4, 0.5f);
    EXPECT_NEAR(tilt(WheelSlot::RearLeft), 2, 0.5f);
    EXPECT_NEAR(tilt(WheelSlot::RearRight), -2, 0.5f);
    Vector3 p;
    Quaternion q;
    c->wheelCollider(WheelSlot::RearRight)->GetWorldPose(p, q);
    EXPECT_LT(Vector3::Distance(c->wheel(WheelSlot::RearRight).model->position(), p), 1e-4f);
}

TEST_F(CarTest, CustomizationIsSavedUnderTheCarsNameAndReadBack) {
    Prefs().DeleteAll();
    c->SetFrontSuspension(0.2f);
    c->SetRearSuspension(0.22f);
    c->SetFrontCamber(3);
    c->SetRearCamber(-1.5f);
    c->SetTurbo(true);
    c->SaveCustomization();
    EXPECT_EQ(Prefs().GetFloat("Car_Vehicle_FrontSuspension"), 0.2f);
    EXPECT_EQ(Prefs().GetFloat("Car_Vehicle_RearSuspension"), 0.22f);
    EXPECT_EQ(Prefs().GetFloat("Car_Vehicle_FrontCamber"), 3);
    EXPECT_EQ(Prefs().GetFloat("Car_Vehicle_RearCamber"), -1.5f);
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(Prefs().GetInt("Car_Vehicle_Nitrous", -1), 0);
    EXPECT_EQ(Prefs().GetInt("Car_Vehicle_Turbo"), 1);
    // the game's own keys for the same car are left alone
    EXPECT_FALSE(Prefs().HasKey("Car_FrontCamber"));

    // A second car with the same object name finds the first one's keys, since the name is the
    // only link between them.
    VehicleController* same = car("Car", {10, 1, 0});
    VehicleController* other = car("Other", {20, 1, 0});
    other->SetFrontCamber(7);
    same->LoadCustomization();
    other->LoadCustomization();
    EXPECT_EQ(same->frontSuspension(), 0.2f);
    EXPECT_EQ(same->wheelCollider(WheelSlot::RearRight)->suspensionDistance, 0.22f);
    EXPECT_EQ(same->frontCamber(), 3);
    EXPECT_EQ(same->rearCamber(), -1.5f);
    EXPECT_TRUE(same->turboFitted());
    EXPECT_FALSE(same->nitrousFitted());
    EXPECT_EQ(other->frontCamber(), 7);  // never saved: unchanged
    EXPECT_EQ(other->frontSuspension(), 0.3f);
    Prefs().DeleteAll();
}

TEST_F(CarTest, TheActiveVehicleIsTheLastOneGivenControl) {
    VehicleController* other = car("Other", {10, 1, 0});
    EXPECT_FALSE(VehicleController::activeVehicle);
    c->AllowControl();
    other->AllowControl();
    c->ForbidControl();
    EXPECT_EQ(VehicleController::activeVehicle.get(), other);
    other->ForbidControl();  // out of the car in the garage bay: still the one worked on
    EXPECT_EQ(VehicleController::activeVehicle.get(), other);
    // Giving up control leaves the reference in place, but destroying the vehicle's object makes
    // it test as empty.
    Engine::destroyImmediate(other->gameObject());
    EXPECT_FALSE(VehicleController::activeVehicle);
}

}  // namespace
}  // namespace eng::testing
