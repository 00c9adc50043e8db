#include <cmath>

#include "tests/vehicles/vehicle_fixture.h"

namespace eng::testing {
namespace {

class HelicopterTest : public VehicleTest {
protected:
    HelicopterController* h = nullptr;
    void SetUp() override {
        VehicleTest::SetUp();
        road();
        h = helicopter();
        // Off while it settles, so every test starts from rest on the ground.
        h->setEnabled(false);
        seconds(0.5f);
    }
    float height() const { return h->transform()->position().y; }
};

TEST_F(HelicopterTest, LiftsHoversAndLands) {
    h->engineForce = 0;
    h->setEnabled(true);
    seconds(2);
    EXPECT_NEAR(height(), 0, 0.05f);  // enabled but nobody asks it up: it idles on the pad
    EXPECT_TRUE(h->isOnGround);

    h->moveInput = {0, 1};
    seconds(6);
    EXPECT_GT(height(), 10);
    EXPECT_FALSE(h->isOnGround);
    EXPECT_GT(h->engineForce, 0);

    h->moveInput = {0, 0};
    // Lets the climb die away before the height to hold is noted.
    seconds(2);
    const float hover = height();
    seconds(4);
    EXPECT_NEAR(height(), hover, 0.3f);
    EXPECT_LT(h->body()->velocity().magnitude(), 0.3f);
    // In a hover the lift equals the weight, mass times 9.81.
    EXPECT_NEAR(h->engineForce, h->body()->mass() * 9.81f, 200);

    h->moveInput = {0, -1};
    float fastestNearGround = 0;
    // The step limit ends the loop if it never lands; the check after it then fails.
    for (int i = 0; i < 1000 && !h->isOnGround; ++i) {
        steps(1);
        // Falling is negative y, so the sign is turned to compare speeds. Only the last metre
        // counts.
        if (height() < 1) fastestNearGround = std::max(fastestNearGround, -h->body()->velocity().y);
    }
    EXPECT_TRUE(h->isOnGround);
    EXPECT_LT(fastestNearGround, 1.5f);  // slows down for the touch-down
    seconds(2);
    EXPECT_NEAR(height(), 0, 0.05f);
    EXPECT_TRUE(h->isOnGround);
    EXPECT_LT(h->body()->velocity().magnitude(), 0.1f);
}

TEST_F(HelicopterTest, TiltsToMoveAndTurns) {
    h->setEnabled(true);
    h->moveInput = {0, 1};
    seconds(5);
    h->moveInput = {0, 0};
    seconds(3);  // the climb eases off
    const Vector3 start = h->transform()->position();
    h->tiltInput = {0, 1};
    seconds(1);
    // Nose down is a negative pitch here, so full forward tilt reads as -maxTilt.
    EXPECT_NEAR(attitude::pitch(*h->transform()) * Mathf::Rad2Deg, -h->maxTilt, 3);  // nose down
    seconds(4);
    const Vector3 moved = h->transform()->position() - start;
    EXPECT_GT(moved.z, 10);
    EXPECT_NEAR(moved.x, 0, 1);
    EXPECT_NEAR(moved.y, 0, 2);  // the lift makes up for the tilt

    h->tiltInput = {};
    h->turnInput = 1;
    seconds(1.5f);
    // 60 degrees a second to the right
    const Vector3 f = h->transform()->forward();
    // Heading measured from +z towards +x: 60 degrees a second for 1.5 seconds gives 90.
    EXPECT_NEAR(std::atan2(f.x, f.z) * Mathf::Rad2Deg, 90, 10);
}

// Keys drive it too while it is flown: Lift climbs, Vertical tilts, Horizontal turns.
TEST_F(HelicopterTest, ReadsTheInputAxesWhileEnabled) {
    hold("Lift", 1);
    seconds(4);
    EXPECT_NEAR(height(), 0, 0.05f);  // disabled: not flown
    h->setEnabled(true);
    seconds(5);
    EXPECT_GT(height(), 5);
    // Lift is still held, so only this switch can stop the climb.
    h->useInputAxes = false;
    seconds(3);
    const float at = height();
    seconds(3);
    EXPECT_NEAR(height(), at, 0.3f);
}

// Held on full lift it levels off under its ceiling, slowing as it nears it, and one put above
// it sinks back; the ceiling counts from the world's ground level.
TEST_F(HelicopterTest, LevelsOffUnderItsCeiling) {
    struct Case {
        float maxHeight, groundLevel, startAt;
    };
    for (auto [maxHeight, groundLevel, startAt] :
         {Case{40, 0, 0.01f}, Case{10, 20, 0.01f}, Case{40, 0, 70}}) {
        SCOPED_TRACE(::testing::Message()
                     << maxHeight << " above " << groundLevel << " from " << startAt);
        const float ceiling = groundLevel + maxHeight;
        h->maxHeight = maxHeight;
        h->groundLevel = groundLevel;
        h->transform()->setPosition({0, startAt, 0});
        h->body()->setVelocity({});
        h->setEnabled(true);
        h->moveInput = {0, 1};
        float highest = 0, climbNear = 0;
        for (int i = 0; i < 1500; ++i) {  // 30 s
            steps(1);
            if (startAt < ceiling || i > 1000) highest = std::max(highest, height());
            if (std::fabs(height() - (ceiling - 2)) < 0.2f && startAt < ceiling)
                climbNear = std::max(climbNear, h->body()->velocity().y);
        }
        EXPECT_LT(highest, ceiling + 0.3f);
        EXPECT_NEAR(height(), ceiling, 0.6f);
        EXPECT_LT(std::fabs(h->body()->velocity().y), 0.2f);
        EXPECT_GT(h->engineForce, 0);  // hovering, not falling
        if (startAt < ceiling) {
            EXPECT_LT(climbNear, 0.5f * h->climbSpeed);  // eased, no wall
        }
        h->setEnabled(false);
    }
}

TEST_F(HelicopterTest, KinematicRoundTripClearsItsMotion) {
    h->setEnabled(true);
    h->moveInput = {0, 1};
    h->tiltInput = {1, 1};
    seconds(5);
    // It must be moving first, or the zeros below would prove nothing.
    ASSERT_GT(h->body()->velocity().magnitude(), 3);
    h->body()->setIsKinematic(true);
    h->body()->setIsKinematic(false);
    EXPECT_EQ(h->body()->velocity(), Vector3::zero());
    EXPECT_EQ(h->body()->angularVelocity(), Vector3::zero());
}

}  // namespace
}  // namespace eng::testing
