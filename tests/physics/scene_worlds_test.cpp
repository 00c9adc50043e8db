// Each scene simulates in a world of its own: a scene beside the active one (a replay) shares no
// bodies, triggers or rays with it, and a scene that goes takes its world along.
#include <algorithm>
#include <memory>

#include "platform/physics/physics_world.h"
#include "tests/physics/physics_fixture.h"

namespace eng::testing {
namespace {
using physics_detail::System;

class SceneWorldsTest : public PhysicsTest {
protected:
    std::unique_ptr<Scene> side = std::make_unique<Scene>("Replay", -1);

    void TearDown() override {
        for (GameObject* r : side->GetRootGameObjects()) Engine::destroyImmediate(r);
        PhysicsTest::TearDown();
    }
    BoxCollider* sideBox(const std::string& name, Vector3 at, Vector3 size, bool trigger = false) {
        GameObject* go = Engine::createObject(name, side.get());
        go->transform()->setPosition(at);
        auto* c = go->AddComponent<BoxCollider>();
        c->setSize(size);
        c->setIsTrigger(trigger);
        return c;
    }
    static std::string nameOf(const RaycastHit& h) {
        return h.collider ? h.collider->gameObject()->name : "nothing";
    }
};

TEST_F(SceneWorldsTest, TwoScenesSideBySideNeitherCollideNorSeeEachOthersRays) {
    std::vector<std::string> log;
    ground();
    body(box("Here", {0, 3, 0}, Vector3::one()));
    body(sideBox("There", {0, 3, 0}, Vector3::one()));
    sideBox("ThereZone", {0, 0, 0}, {4, 2, 4}, true)
        ->gameObject()
        ->AddComponent<TriggerLog>()
        ->log = &log;
    sideBox("ThereRoof", {5, 10, 0}, {2, 1, 2});
    seconds(2);

    // The active scene's crate lands; the other one falls through the ground it cannot see.
    EXPECT_NEAR(Engine::activeScene()->GetRootGameObjects()[1]->transform()->position().y, 0.5f,
                0.02f);
    EXPECT_LT(side->GetRootGameObjects()[0]->transform()->position().y, -5.0f);
    // The other scene's trigger heard its own crate pass, and nothing of the active scene.
    EXPECT_NE(std::find(log.begin(), log.end(), "ThereZone:Enter:There"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "ThereZone:Exit:There"), log.end());
    for (const std::string& e : log) EXPECT_EQ(e.find("Here"), std::string::npos) << e;

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({5, 20, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(nameOf(hit), "Ground");
    EXPECT_EQ(Physics::RaycastAll({5, 20, 0}, {0, -1, 0}).size(), 1u);
    ASSERT_TRUE(Physics::Raycast(*side, {5, 20, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(nameOf(hit), "ThereRoof");
    EXPECT_FLOAT_EQ(hit.distance, 9.5f);
    EXPECT_EQ(Physics::RaycastAll(*side, {5, 20, 0}, {0, -1, 0}).size(), 1u);

    EXPECT_EQ(System::all().size(), 2u);
    ASSERT_TRUE(System::find(*side));
    EXPECT_EQ(System::find(*side)->simulatedObjects(), 3);
    // The side scene's world goes with its last object.
    for (GameObject* r : side->GetRootGameObjects()) Engine::destroyImmediate(r);
    steps(1);
    EXPECT_EQ(System::find(*side), nullptr);
    EXPECT_EQ(System::all().size(), 1u);
}

TEST_F(SceneWorldsTest, UnloadingASceneDropsItsBodiesAndItsWorld) {
    SceneManager::registerScene({"Next", 7, {}, [](Scene&) {
                                     box("NextGround", {0, -0.5f, 0}, {50, 1, 50});
                                 }});
    ground(3);
    body(box("Crate", {0, 5, 0}, Vector3::one()));
    seconds(1);
    ASSERT_EQ(System::all().size(), 1u);
    EXPECT_EQ(System::all()[0]->simulatedObjects(), 2);
    const System* before = System::all()[0].get();

    SceneManager::LoadScene("Next");
    steps(1);
    ASSERT_EQ(System::all().size(), 1u);
    EXPECT_NE(System::all()[0].get(), before);
    EXPECT_EQ(System::all()[0]->scene(), Engine::activeScene());
    EXPECT_EQ(System::all()[0]->simulatedObjects(), 1);
    std::vector<RaycastHit> hits = Physics::RaycastAll({0, 20, 0}, {0, -1, 0});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(nameOf(hits[0]), "NextGround");
    SceneManager::clearRegistry();
}

}  // namespace
}  // namespace eng::testing
