#include "platform/vehicles/waypoint_follower.h"

#include "tests/vehicles/vehicle_fixture.h"

namespace eng::testing {
namespace {

// A 20 m square loop, driven at 10 m/s: 8 s a lap.
class FollowerTest : public VehicleTest {
protected:
    WaypointPath* loop = nullptr;
    WaypointFollower* f = nullptr;
    RigidBody* rb = nullptr;

    void SetUp() override {
        VehicleTest::SetUp();
        GameObject* path = object("Loop", {100, 0, 0});
        loop = path->AddComponent<WaypointPath>();
        loop->points = {{0, 0, 0}, {0, 0, 20}, {20, 0, 20}, {20, 0, 0}};
        GameObject* go = object("Traffic", {101, 0, 5});  // beside the first side
        rb = go->AddComponent<RigidBody>();
        rb->setIsKinematic(true);
        box("TrafficBody", {101, 0.8f, 5}, {1.8f, 1.4f, 4}, false, go->transform());
        f = go->AddComponent<WaypointFollower>();
        f->path = loop;
        f->speed = 10;
    }
    Vector3 at() const { return f->transform()->position(); }
};

TEST_F(FollowerTest, DrivesRoundItsLoopAtItsSpeed) {
    steps(1);
    EXPECT_NEAR(at().x, 100, 1e-3f);  // joined the loop at its nearest point
    EXPECT_NEAR(at().z, 5.2f, 1e-3f);
    EXPECT_EQ(f->nextPoint(), 1);
    seconds(1.5f);  // 15 m on: round the first corner
    EXPECT_NEAR(at().z, 20, 1e-3f);
    EXPECT_NEAR(at().x, 100.2f, 0.05f);
    EXPECT_EQ(f->nextPoint(), 2);
    EXPECT_GT(f->transform()->forward().x, 0.1f);  // turning to face the new side
    seconds(6.2f);                                 // 62 m: the rest of the lap (59.8 m) and on
    EXPECT_EQ(f->laps(), 1);
    EXPECT_NEAR(at().x, 100, 1e-3f);
    EXPECT_NEAR(at().z, 2.2f, 0.05f);
    EXPECT_GT(f->transform()->forward().z, 0.8f);
    // the kinematic body went with it
    EXPECT_NEAR(Vector3::Distance(rb->transform()->position(), at()), 0, 1e-4f);
}

TEST_F(FollowerTest, PausesIndefinitelyOrForAWhile) {
    seconds(1);
    f->Pause();
    Vector3 held = at();
    seconds(10);
    EXPECT_EQ(at(), held);
    EXPECT_TRUE(f->isPaused());

    // a blocker leaves: the timed pause replaces the indefinite one
    f->PauseFor(2);
    seconds(1.9f);
    EXPECT_EQ(at(), held);
    seconds(0.2f);
    EXPECT_FALSE(f->isPaused());
    EXPECT_GT(Vector3::Distance(at(), held), 0.05f);

    // a blocker arrives during the wait: held again until the next leave
    f->PauseFor(2);
    seconds(1);
    f->Pause();
    held = at();
    seconds(5);
    EXPECT_EQ(at(), held);
    f->Resume();
    seconds(0.1f);
    EXPECT_GT(Vector3::Distance(at(), held), 0.5f);
}

TEST_F(FollowerTest, PausedTimeIsGameTime) {
    seconds(0.5f);
    f->PauseFor(2);
    const Vector3 held = at();
    Time::setTimeScale(0);
    for (int i = 0; i < 300; ++i) frame();
    Time::setTimeScale(1);
    EXPECT_TRUE(f->isPaused());
    seconds(2.1f);
    EXPECT_GT(Vector3::Distance(at(), held), 0.05f);
}

TEST_F(FollowerTest, ADegenerateLoopGoesNowhere) {
    for (auto points : {std::vector<Vector3>{}, std::vector<Vector3>{{0, 0, 0}},
                        std::vector<Vector3>{{3, 0, 3}, {3, 0, 3}, {3, 0, 3}}}) {
        loop->points = points;
        f->JoinPath();
        const Vector3 held = at();
        seconds(1);
        EXPECT_EQ(at(), held);
        EXPECT_EQ(f->laps(), 0);
    }
    f->path.reset();
    seconds(1);
}

}  // namespace
}  // namespace eng::testing
