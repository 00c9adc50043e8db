// The world's floor and sides: what the player uses comes back to where it last stood.
#include "world/safe_spot_return.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "tests/vehicles/vehicle_fixture.h"
#include "world/gameplay_manager.h"

namespace gearloft {
namespace {

using namespace eng;

class SafeSpotReturnTest : public eng::testing::VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        build();
    }
    // A fresh world, for the next case of a table.
    void rebuild() {
        Engine::reset();
        Logger::clear();
        Input::reset();
        build();
    }
    void build() {
        // 40 m wide, from z -30 to 30; the floor a little below it, to keep the falls short.
        GameObject* g = object("Ground", {});
        g->transform()->setLocalScale({4, 1, 6});
        g->AddComponent<MeshCollider>()->setSharedMesh(Mesh::Load("plane"));
        gm = object("Manager", {})->AddComponent<Gamemanager>();
        gm->setEnabled(false);  // its start-up chores are not what is tested here
        limits = object("Limits", {})->AddComponent<SafeSpotReturn>();
        limits->floorHeight = -10;
        limits->boundsMin = {-100, -100};
        limits->boundsMax = {100, 100};
    }

    // The figure on foot, its feet at its origin.
    static GameObject* player(Vector3 at) {
        GameObject* go = object("Player", at);
        auto* cc = go->AddComponent<CharacterController>();
        cc->setHeight(1.8f);
        cc->setRadius(0.4f);
        cc->setCenter({0, 0.9f, 0});
        return go;
    }
    static float upright(const GameObject* go) { return go->transform()->up().y; }
    static float yaw(const GameObject* go) {
        const Vector3 f = go->transform()->forward();
        return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
    }
    static float speed(const GameObject* go) {
        if (auto* rb = go->GetComponent<RigidBody>()) return rb->velocity().magnitude();
        return go->GetComponent<CharacterController>()->velocity().magnitude();
    }
    static size_t returns() { return Logger::count("left the world"); }

    Gamemanager* gm = nullptr;
    SafeSpotReturn* limits = nullptr;
};

// Put off the map or dropped off the edge, each of them comes back to where it stood, upright
// and still, facing the way it faced.
TEST_F(SafeSpotReturnTest, BringsBackWhatLeavesTheWorld) {
    struct Case {
        const char* what;
        Vector3 leaveAt;
    };
    for (auto [what, leaveAt] :
         {Case{"car", {0, 1, 500}}, Case{"car", {0, 5, 50}}, Case{"player", {-500, 0, 0}},
          Case{"player", {50, 1, 0}}, Case{"bike", {0, 1, 60}}}) {
        SCOPED_TRACE(::testing::Message() << what << " at " << leaveAt.x << ", " << leaveAt.z);
        rebuild();
        const Vector3 spot{5, 0, -10};
        GameObject* go = nullptr;
        if (what == std::string("car")) {
            go = car("Car", spot + Vector3{0, 1, 0})->gameObject();
            gm->currentCar = go;
        } else if (what == std::string("bike")) {
            go = bike(spot + Vector3{0, 1, 0})->gameObject();
            gm->currentBike = go;
        } else {
            go = player(spot);
            gm->gameManager_Player = go;
        }
        go->transform()->setRotation(Quaternion::Euler(0, 90, 0));
        seconds(3);
        const Vector3 stood = go->transform()->position();
        ASSERT_EQ(returns(), 0u);

        go->transform()->setPosition(leaveAt);
        for (int i = 0; i < 500 && returns() == 0; ++i) steps(1);
        ASSERT_EQ(returns(), 1u);
        EXPECT_LT((go->transform()->position() - stood).magnitude(), 0.5f);
        EXPECT_GT(upright(go), 0.99f);
        EXPECT_NEAR(yaw(go), 90, 1);
        seconds(2);
        EXPECT_LT((go->transform()->position() - stood).magnitude(), 0.5f);
        EXPECT_LT(speed(go), 0.2f);
        EXPECT_GT(upright(go), 0.95f);
        EXPECT_EQ(returns(), 1u);
    }
}

// Sides written the wrong way round are read as the same box, with a warning, rather than
// sending everything back every step.
TEST_F(SafeSpotReturnTest, SidesWrittenTheWrongWayRoundAreTheSameBox) {
    GameObject* go = object("Flipped", {});
    go->SetActive(false);
    auto* flipped = go->AddComponent<SafeSpotReturn>();
    flipped->boundsMin = {100, 100};
    flipped->boundsMax = {-100, -100};
    flipped->floorHeight = -10;
    go->SetActive(true);
    EXPECT_EQ(Logger::count("SafeSpotReturn on \"Flipped\": boundsMin (100, 100) is beyond"), 1u);
    struct Case {
        Vector3 at;
        bool outside;
    };
    for (auto [at, out] : {Case{{0, 0, 0}, false}, Case{{99, 0, -99}, false},
                           Case{{101, 0, 0}, true}, Case{{0, 0, -101}, true},
                           Case{{0, -11, 0}, true}}) {
        SCOPED_TRACE(::testing::Message() << at.x << ", " << at.y << ", " << at.z);
        EXPECT_EQ(flipped->outside(at), out);
        EXPECT_EQ(limits->outside(at), out);
    }
}

// A car that drives off the edge comes back to a spot it stood on a second before, not to the
// brink, so it does not roll off again.
TEST_F(SafeSpotReturnTest, ACarDrivenOffAnEdgeComesBackShortOfIt) {
    VehicleController* c = car("Car", {0, 1, 0});
    gm->currentCar = c->gameObject();
    c->AllowControl();
    seconds(1);
    hold("Vertical", 1);
    while (c->transform()->position().z < 25) steps(1);
    Input::releaseAxis("Vertical");
    for (int i = 0; i < 500 && returns() == 0; ++i) steps(1);
    ASSERT_EQ(returns(), 1u);
    const Vector3 back = c->transform()->position();
    EXPECT_LT(back.z, 30 - 3);
    EXPECT_GT(back.z, 0);
    seconds(3);
    EXPECT_EQ(returns(), 1u);
    EXPECT_LT((c->transform()->position() - back).magnitude(), 1);
    EXPECT_LT(c->body()->velocity().magnitude(), 0.2f);
}

// The helicopter flown beyond the sides is back on the ground it last stood on, still flown.
TEST_F(SafeSpotReturnTest, AHelicopterFlownOffTheMapComesBackToWhereItLanded) {
    HelicopterController* h = helicopter({10, 0.01f, 10});
    gm->orignalhelicopter = h->gameObject();
    h->setEnabled(true);
    seconds(2);
    h->moveInput = {0, 1};
    seconds(4);
    h->moveInput = {};
    ASSERT_GT(h->transform()->position().y, 10);
    h->transform()->setPosition({150, 30, 10});
    steps(2);
    ASSERT_EQ(returns(), 1u);
    EXPECT_NEAR(h->transform()->position().x, 10, 0.1f);
    EXPECT_NEAR(h->transform()->position().z, 10, 0.1f);
    EXPECT_LT(h->transform()->position().y, 0.5f);
    seconds(2);
    EXPECT_TRUE(h->enabled());
    EXPECT_TRUE(h->isOnGround);
    EXPECT_LT(h->body()->velocity().magnitude(), 0.2f);
}

// A safe spot whose ground has gone since (a course hidden after its run) is passed over for
// the pose the game last put it at; with neither, the home spot.
TEST_F(SafeSpotReturnTest, PassesOverASpotWhoseGroundHasGone) {
    GameObject* deck = object("Deck", {60, 10, 0});
    deck->AddComponent<BoxCollider>()->setSize({10, 1, 10});
    GameObject* home = object("Home", {-5, 0, 5});
    gm->pos_homePlayer = home;
    GameObject* player = this->player({0, 0, 0});
    gm->gameManager_Player = player;
    seconds(2);

    player->transform()->setPosition({60, 10.5f, 0});  // up on the deck, for long enough
    seconds(3);
    deck->SetActive(false);
    for (int i = 0; i < 500 && returns() == 0; ++i) steps(1);
    ASSERT_EQ(returns(), 1u);
    EXPECT_NEAR(player->transform()->position().x, 0, 0.3f);  // where it was first seen
    EXPECT_NEAR(player->transform()->position().z, 0, 0.3f);

    // shown again where there is no ground: nothing of its own to come back to
    player->SetActive(false);
    steps(1);
    player->transform()->setPosition({70, 10.5f, 0});
    player->SetActive(true);
    for (int i = 0; i < 500 && returns() == 1; ++i) steps(1);
    ASSERT_EQ(returns(), 2u);
    EXPECT_NEAR(player->transform()->position().x, -5, 0.3f);
    EXPECT_NEAR(player->transform()->position().z, 5, 0.3f);
}

// Held still by the game (kinematic, as at a stunt start) or hidden, it is left alone.
TEST_F(SafeSpotReturnTest, LeavesAloneWhatTheGameHolds) {
    VehicleController* c = car("Car", {0, 1, 0});
    gm->currentCar = c->gameObject();
    seconds(2);
    c->body()->setIsKinematic(true);
    c->transform()->setPosition({0, 1, 500});
    seconds(1);
    EXPECT_EQ(returns(), 0u);
    EXPECT_NEAR(c->transform()->position().z, 500, 0.01f);
    c->body()->setIsKinematic(false);
    c->gameObject()->SetActive(false);
    seconds(1);
    EXPECT_EQ(returns(), 0u);
}

}  // namespace
}  // namespace gearloft

namespace gearloft {
namespace {

// The recover entry brings a car on its roof back upright to its last safe spot, and refuses,
// by name, what it does not watch (the figure on foot, an idle car).
TEST_F(SafeSpotReturnTest, RecoverPutsACarOnItsRoofBackOnItsWheels) {
    VehicleController* c = car("Car", {0, 1, 0});
    VehicleController* idle = car("Idle", {10, 1, 0});
    GameObject* walker = player({-10, 0, 0});
    gm->currentCar = c->gameObject();
    gm->gameManager_Player = walker;
    seconds(3);  // long enough on its wheels to be safe
    const Vector3 safe = c->transform()->position();
    c->transform()->SetPositionAndRotation({0, 2, 8}, Quaternion::Euler(0, 0, 180));
    seconds(2);
    ASSERT_LT(upright(c->gameObject()), -0.9f);
    EXPECT_TRUE(limits->Recover(c->gameObject()));
    EXPECT_EQ(Logger::count("Car recovered at "), 1u);
    seconds(1);
    EXPECT_GT(upright(c->gameObject()), 0.95f);
    EXPECT_LT((c->transform()->position() - safe).magnitude(), 0.5f);
    EXPECT_LT(speed(c->gameObject()), 0.2f);
    EXPECT_EQ(returns(), 0u);

    for (GameObject* go : {idle->gameObject(), walker}) {
        SCOPED_TRACE(go->name);
        const Vector3 at = go->transform()->position();
        EXPECT_FALSE(limits->Recover(go));
        EXPECT_EQ(Logger::count(go->name + " cannot be recovered"), 1u);
        EXPECT_EQ(go->transform()->position(), at);
    }
}

}  // namespace
}  // namespace gearloft
