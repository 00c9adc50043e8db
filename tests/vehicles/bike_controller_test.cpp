#include <cmath>

#include "tests/vehicles/vehicle_fixture.h"

namespace eng::testing {
namespace {

class BikeTest : public VehicleTest {
protected:
    BikeController* b = nullptr;
    void SetUp() override {
        VehicleTest::SetUp();
        road();
        b = bike();
        b->model = object("Look", {0, 1, 0}, b->transform())->transform();
        seconds(1);
    }
    bool frontDown() const { return b->frontWheel.collider->isGrounded(); }
};

TEST_F(BikeTest, StandsUprightParkedAndRidden) {
    EXPECT_NEAR(b->rollAngle(), 0, 2);
    EXPECT_TRUE(frontDown());
    b->body()->AddTorque({0, 0, 400}, ForceMode::Impulse);  // a shove sideways
    seconds(2);
    EXPECT_NEAR(b->rollAngle(), 0, 2);
    EXPECT_LT(b->speed(), 1);  // nobody on it: the brakes hold it

    b->ControlOn();
    hold("Vertical", 1);
    seconds(4);
    EXPECT_GT(b->speed(), 40);
    EXPECT_GT(b->transform()->position().z, 20);
    EXPECT_NEAR(b->rollAngle(), 0, 3);
    EXPECT_NEAR(b->leanAngle(), 0, 1);
    hold("Horizontal", 1);
    float worstRoll = 0;
    for (int i = 0; i < 150; ++i) {
        steps(1);
        worstRoll = std::max(worstRoll, std::fabs(b->rollAngle()));
        ASSERT_TRUE(frontDown() && b->rearWheel.collider->isGrounded()) << "step " << i;
    }
    EXPECT_GT(b->transform()->forward().x, 0.1f);  // turned right
    EXPECT_LT(worstRoll, 8);
    // it shows the lean that balances a turn at its grip, atan(6 / 9.81): 31 degrees right
    EXPECT_NEAR(b->leanAngle(), -31, 3);
    frame();
    EXPECT_NEAR(Quaternion::Angle(b->model->localRotation(), Quaternion::identity()), 31, 3);
    EXPECT_GT(Vector3::Dot(b->model->up(), b->transform()->right()), 0.4f);  // top to the right

    b->ControlOff();  // rider off: it brakes to a stop, still upright
    seconds(6);
    EXPECT_LT(b->speed(), 1);
    EXPECT_NEAR(b->rollAngle(), 0, 3);
}

TEST_F(BikeTest, WheelieLiftsTheFrontWheelWhileHeld) {
    b->wheelie = true;  // no rider: no wheelie
    seconds(1);
    EXPECT_TRUE(frontDown());
    b->ControlOn();
    hold("Vertical", 0.5f);
    seconds(1);
    b->WheelieOn();
    seconds(1.5f);
    EXPECT_FALSE(frontDown());
    EXPECT_NEAR(b->pitchAngle(), b->wheelieAngle, 5);
    EXPECT_TRUE(b->rearWheel.collider->isGrounded());
    EXPECT_NEAR(b->rollAngle(), 0, 3);
    b->WheelieOff();
    seconds(1.5f);
    EXPECT_TRUE(frontDown());
    EXPECT_NEAR(b->pitchAngle(), 0, 3);
}

}  // namespace
}  // namespace eng::testing
