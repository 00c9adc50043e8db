#include <cmath>

#include "tests/physics/physics_fixture.h"

namespace eng::testing {
namespace {

// An 800 kg box on four wheels, front at +z.
class WheelTest : public PhysicsTest {
protected:
    GameObject* car = nullptr;
    RigidBody* rb = nullptr;
    std::vector<WheelCollider*> wheels;  // front left, front right, rear left, rear right

    void SetUp() override {
        PhysicsTest::SetUp();
        ground();
        car = object("Car", {0, 1, 0});
        rb = car->AddComponent<RigidBody>();
        rb->setMass(800);
        box("Body", {0, 1, 0}, {1.6f, 0.5f, 3.6f}, false, car->transform());
        for (Vector3 at : {Vector3{-0.8f, 0.9f, 1.3f}, Vector3{0.8f, 0.9f, 1.3f},
                           Vector3{-0.8f, 0.9f, -1.3f}, Vector3{0.8f, 0.9f, -1.3f}}) {
            auto* w = object("Wheel", at, car->transform())->AddComponent<WheelCollider>();
            w->radius = 0.35f;
            wheels.push_back(w);
        }
        seconds(2);
    }
    void drive(float torque, float steer = 0, float brake = 0) {
        for (size_t i = 0; i < wheels.size(); ++i) {
            wheels[i]->motorTorque = torque;
            wheels[i]->brakeTorque = brake;
            wheels[i]->steerAngle = i < 2 ? steer : 0;
        }
    }
    float speed() const { return rb->velocity().magnitude(); }
};

TEST_F(WheelTest, SuspensionHoldsTheCarUpOnFourGroundedWheels) {
    // 800 kg on four 35000 N/m springs sinks 5.6 cm into 30 cm of travel
    const float sink = 800 * 9.81f / (4 * 35000);
    EXPECT_NEAR(car->transform()->position().y, 0.35f + 0.3f - sink + 0.1f, 0.02f);
    EXPECT_LT(speed(), 0.05f) << rb->velocity().x << " " << rb->velocity().y << " "
                              << rb->velocity().z;
    for (auto* w : wheels) {
        EXPECT_TRUE(w->isGrounded());
        EXPECT_EQ(w->attachedRigidBody(), rb);
        Vector3 p;
        Quaternion q;
        w->GetWorldPose(p, q);
        EXPECT_NEAR(p.y, 0.35f, 0.02f);  // resting on the ground
        EXPECT_NEAR(p.x, w->transform()->position().x, 1e-3f);
        EXPECT_NEAR(p.z, w->transform()->position().z, 1e-3f);
    }
    car->transform()->setPosition({0, 20, 0});
    steps(2);
    for (auto* w : wheels) EXPECT_FALSE(w->isGrounded());
}

// A car held still by drag (the game stops cars with drag 100) still stands on its springs:
// drag takes the motion, not the suspension's push.
TEST_F(WheelTest, DragStopsTheCarButNotItsSuspension) {
    drive(400);
    seconds(2);
    const float rideHeight = 0.35f + 0.3f - 800 * 9.81f / (4 * 35000) + 0.1f;
    drive(0);
    rb->setDrag(100);
    seconds(3);
    EXPECT_LT(speed(), 0.05f);
    EXPECT_NEAR(car->transform()->position().y, rideHeight, 0.02f);
    for (auto* w : wheels) EXPECT_TRUE(w->isGrounded());
}

TEST_F(WheelTest, MotorTorqueDrivesBrakeStops) {
    drive(400);
    seconds(3);
    EXPECT_GT(car->transform()->position().z, 3.0f);
    EXPECT_NEAR(car->transform()->position().x, 0, 0.1f);
    EXPECT_GT(rb->velocity().z, 2.0f);
    EXPECT_GT(wheels[0]->rpm(), 10.0f);
    drive(-400);  // reverse torque slows it first
    seconds(0.5f);
    float before = rb->velocity().z;
    drive(400, 0, 3000);  // a braking wheel gets no drive
    seconds(3);
    EXPECT_LT(speed(), 0.1f);
    EXPECT_LT(rb->velocity().z, before);
}

TEST_F(WheelTest, SteerAngleTurnsTheCarAndTheWheel) {
    drive(300, 20);
    seconds(0.2f);
    Vector3 p;
    Quaternion q;
    wheels[0]->GetWorldPose(p, q);
    Vector3 wheelFwd = q * Vector3::forward(), carFwd = car->transform()->forward();
    float angle = std::atan2(Vector3::Cross(carFwd, wheelFwd).y, Vector3::Dot(carFwd, wheelFwd));
    EXPECT_NEAR(angle * 180 / 3.14159265f, 20, 1.0f);
    seconds(3);
    EXPECT_GT(car->transform()->position().x, 1.0f);  // positive steer turns right
    EXPECT_GT(car->transform()->forward().x, 0.3f);
}

}  // namespace
}  // namespace eng::testing
