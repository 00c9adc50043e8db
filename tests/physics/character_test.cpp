#include <cmath>

#include "tests/physics/physics_fixture.h"

namespace eng::testing {
namespace {

class CharacterTest : public PhysicsTest {
protected:
    GameObject* player = nullptr;
    CharacterController* cc = nullptr;
    void SetUp() override {
        PhysicsTest::SetUp();
        ground();
        player = object("Player", {0, 0, 0});
        cc = player->AddComponent<CharacterController>();
        player->AddComponent<CharacterInput>();
        // 25 steps to settle, so that tests start grounded.
        seconds(0.5f);
    }
};

TEST_F(CharacterTest, StandsOnTheGroundAndWalksWhereItFaces) {
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(player->transform()->position().y, 0, 0.05f);
    Input::holdAxis("Vertical", 1);
    seconds(1);
    Vector3 p = player->transform()->position();
    EXPECT_NEAR(p.z, 4, 0.3f);
    EXPECT_NEAR(p.x, 0, 0.01f);
    EXPECT_NEAR(p.y, 0, 0.05f);
    EXPECT_NEAR(cc->velocity().z, 4, 0.2f);
    // a quarter turn to the right, then on along +x
    Input::holdAxis("Vertical", 0);
    Input::holdAxis("Horizontal", 1);
    // 90 degrees in 0.75 seconds means turning at about 120 degrees a second.
    seconds(0.75f);
    EXPECT_NEAR(player->transform()->eulerAngles().y, 90, 3);
    Input::releaseAxis("Horizontal");
    Input::holdAxis("Vertical", 1);
    seconds(1);
    EXPECT_NEAR(player->transform()->position().x, 4, 0.4f);
    EXPECT_NEAR(player->transform()->position().z, p.z, 0.4f);
}

TEST_F(CharacterTest, TheMouseAndTheRightStickTurnTheView) {
    auto yaw = [&] { return player->transform()->eulerAngles().y; };
    Input::moveMouse({400, 300});
    steps(1);
    Input::moveMouse({500, 300});  // 100 pixels right: a quarter of a degree each
    steps(1);
    EXPECT_NEAR(yaw(), 25, 0.5f);
    Input::moveMouse({440, 320});
    steps(1);
    EXPECT_NEAR(yaw(), 10, 0.5f) << "back left; up and down turn nothing";

    // A held button is a click or a drag on the controls, and a paused game holds still.
    Input::pressMouse(0);
    Input::moveMouse({640, 320});
    steps(2);
    Input::releaseMouse(0);
    steps(1);
    EXPECT_NEAR(yaw(), 10, 0.5f);
    Time::setTimeScale(0);
    Input::moveMouse({840, 320});
    steps(2);
    Time::setTimeScale(1);
    EXPECT_NEAR(yaw(), 10, 0.5f);

    // The right stick turns at the walking turn speed, its rest wobble not at all.
    Input::setGamepadAxis(GamepadAxis::RightX, 0.1f);
    seconds(1);
    EXPECT_NEAR(yaw(), 10, 0.5f);
    Input::setGamepadAxis(GamepadAxis::RightX, 1);
    seconds(0.5f);
    Input::setGamepadAxis(GamepadAxis::RightX, 0);
    steps(1);
    EXPECT_NEAR(yaw(), 70, 3);
    // It still walks where it faces.
    const Vector3 p = player->transform()->position();
    Input::holdAxis("Vertical", 1);
    seconds(1);
    const Vector3 d = player->transform()->position() - p;
    EXPECT_NEAR(std::atan2(d.x, d.z) * Mathf::Rad2Deg, 70, 5);
}

TEST_F(CharacterTest, JumpsAndLands) {
    Input::pressButton("Jump");
    Input::releaseButton("Jump");
    float top = 0;
    bool leftGround = false;
    // 0.8 seconds: the top comes after about 5 / 9.81 = 0.51 seconds, so it falls inside the loop.
    for (int i = 0; i < 40; ++i) {
        steps(1);
        top = std::max(top, player->transform()->position().y);
        leftGround = leftGround || !cc->isGrounded();
    }
    EXPECT_TRUE(leftGround);
    EXPECT_NEAR(top, 5 * 5 / (2 * 9.81f), 0.2f);  // v² / 2g for the default 5 units per second
    seconds(1);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(player->transform()->position().y, 0, 0.05f);
    EXPECT_FALSE(CharacterController().Jump(5));  // not in a world: never grounded
}

TEST_F(CharacterTest, AWallStopsItAndATriggerSeesIt) {
    box("Wall", {0, 1, 3}, {4, 2, 0.5f});
    std::vector<std::string> log;
    // The zone lies between start and wall, so the player must pass into it without being stopped.
    box("Zone", {0, 1, 1.5f}, {4, 2, 0.5f}, true)->gameObject()->AddComponent<TriggerLog>()->log =
        &log;
    Input::holdAxis("Vertical", 1);
    seconds(2);
    // Wall centre less half its thickness less the character's radius: 2.25.
    EXPECT_NEAR(player->transform()->position().z, 3 - 0.25f - 0.5f, 0.1f);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Zone:Enter:Player");
}

TEST_F(CharacterTest, PlacingItByCodeMovesIt) {
    player->transform()->setPosition({10, 0, -5});
    seconds(0.5f);
    expectNear(player->transform()->position(), {10, 0, -5}, 0.05f);
    EXPECT_TRUE(cc->isGrounded());
}

}  // namespace
}  // namespace eng::testing
