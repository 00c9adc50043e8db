// How the car answers a keyboard: keys are all or nothing, so lifting off, braking, letting go
// of a turn and bumping into things must each leave the car where the player expects it.
#include <cmath>

#include "tests/vehicles/vehicle_fixture.h"

namespace eng::testing {
namespace {

class DrivingFeelTest : public CarTest {
protected:
    void SetUp() override {
        CarTest::SetUp();
        c->AllowControl();
    }
    float forward() const { return forwardSpeed(*rb) * 3.6f; }
    float yawDegrees() const {
        const Vector3 f = c->transform()->forward();
        return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
    }
    // Full throttle until `kmh`, then the throttle is let go.
    void reach(float kmh) {
        hold("Vertical", 1);
        for (int i = 0; i < 1500 && forward() < kmh; ++i) steps(1);
        ASSERT_GE(forward(), kmh);
        hold("Vertical", 0);
    }
};

// Lifting off at 80 km/h sheds speed at a rate a player can steer with.
TEST_F(DrivingFeelTest, ReleasedThrottleSlowsTheCarDown) {
    reach(80);
    const float from = forward();
    seconds(2);
    EXPECT_LT(forward(), from - 10) << "engine braking over 2 s";
    EXPECT_GT(forward(), from - 30) << "lifting off is not a brake";
}

// S at speed is a brake: the car comes to a stop and stays stopped a moment before it backs.
TEST_F(DrivingFeelTest, BrakeKeyStopsBeforeItReverses) {
    reach(60);
    hold("Vertical", -1);
    float t = 0, stopped = -1;
    float last = forward();
    for (; t < 5; t += 0.02f) {
        steps(1);
        const float v = forward();
        if (stopped < 0) {
            EXPECT_LE(v, last + 0.5f) << "braking never speeds the car up, at " << t << " s";
            if (std::fabs(v) < 1) stopped = t;
        } else if (t < stopped + 0.3f) {
            EXPECT_GT(v, -3) << "backing at once after the stop, " << t - stopped << " s on";
        }
        last = v;
    }
    ASSERT_GT(stopped, 0);
    EXPECT_LT(forward(), -5) << "held on, the key then backs the car";
}

// A hard turn at about 60 km/h, let go: the car straightens rather than spinning on.
TEST_F(DrivingFeelTest, ReleasedSteeringStopsTheTurn) {
    reach(61);
    hold("Vertical", 1);
    hold("Horizontal", 1);
    seconds(1.5f);
    hold("Horizontal", 0);
    const float from = yawDegrees();
    float turned = 0;
    for (int i = 0; i < 150; ++i) {
        steps(1);
        turned = std::max(turned, std::fabs(std::remainder(yawDegrees() - from, 360.0f)));
    }
    EXPECT_LT(turned, 8);
    EXPECT_LT(std::fabs(rb->angularVelocity().y), 0.2f);
}

// Rear-ending a slower kinematic car (the way traffic moves) leaves the player at about its
// speed, not at a standstill.
TEST_F(DrivingFeelTest, RearEndingSlowerTrafficKeepsMomentum) {
    const float kTrafficSpeed = 9;
    GameObject* go = object("Traffic", {1.6f, 1.2f, 60});
    box("TrafficBox", {1.6f, 1.2f, 60}, {1.9f, 1.4f, 4.4f}, false, go->transform());
    RigidBody* traffic = go->AddComponent<RigidBody>();
    traffic->setIsKinematic(true);
    traffic->setMass(1200);
    reach(60);
    hold("Vertical", 1);
    float slowest = 1e9f;
    bool hit = false;
    Vector3 p = go->transform()->position();
    for (int i = 0; i < 300; ++i) {
        p.z += kTrafficSpeed * 0.02f;
        traffic->MovePosition(p);
        steps(1);
        if (c->transform()->position().z > p.z - 5) hit = true;
        if (hit) slowest = std::min(slowest, forward());
    }
    ASSERT_TRUE(hit);
    EXPECT_GT(slowest, 15);
}

}  // namespace
}  // namespace eng::testing
