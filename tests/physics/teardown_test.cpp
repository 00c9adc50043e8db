// Scenes freed with everything in them still simulated, as the static destructors free them
// at exit: whatever goes first (a car's body, its wheels, its parts, the level under it), the
// physics layer reads nothing already freed, runs no game code, and a world built after runs.
#include <memory>

#include "tests/physics/physics_fixture.h"

namespace eng::testing {
namespace {

enum class Order { BodyFirst, WheelsFirst, PartsFirst };

struct Case {
    const char* name;
    Order order;
    bool levelFirst;  // the ground and the trigger are made, and so freed, before the car
};

class TeardownTest : public PhysicsTest, public ::testing::WithParamInterface<Case> {
protected:
    // One scene: the objects of two scenes never meet. It frees its objects in the order made.
    std::unique_ptr<Scene> scene = std::make_unique<Scene>("Level", -1);
    std::vector<std::string> log;

    GameObject* make(Scene& s, const std::string& name, Vector3 at) {
        GameObject* go = Engine::createObject(name, &s);
        go->transform()->setPosition(at);
        return go;
    }
    BoxCollider* box(GameObject* go, Vector3 size, bool trigger = false) {
        auto* c = go->AddComponent<BoxCollider>();
        c->setSize(size);
        c->setIsTrigger(trigger);
        return c;
    }

    // A car on four wheels with two solid parts (one on the body's own object), a trigger
    // that follows it, sitting in a trigger on the ground. Objects go in the order made.
    RigidBody* buildCar(Order order) {
        std::vector<GameObject*> wheels, parts;
        auto makeWheels = [&] {
            for (Vector3 at : {Vector3{-0.8f, 0.9f, 1.3f}, Vector3{0.8f, 0.9f, 1.3f},
                               Vector3{-0.8f, 0.9f, -1.3f}, Vector3{0.8f, 0.9f, -1.3f}}) {
                GameObject* w = make(*scene, "Wheel", at);
                w->AddComponent<WheelCollider>()->radius = 0.35f;
                wheels.push_back(w);
            }
        };
        auto makeParts = [&] {
            GameObject* cabin = make(*scene, "Cabin", {0, 1.5f, 0});
            box(cabin, {1.4f, 0.6f, 1.8f});
            GameObject* sensor = make(*scene, "Sensor", {0, 1, 2});
            box(sensor, {1, 1, 1}, true)->gameObject()->AddComponent<TriggerLog>()->log = &log;
            parts = {cabin, sensor};
        };
        if (order == Order::WheelsFirst) makeWheels();
        if (order == Order::PartsFirst) makeParts();
        GameObject* car = make(*scene, "Car", {0, 1, 0});
        auto* rb = car->AddComponent<RigidBody>();
        rb->setMass(800);
        box(car, {1.6f, 0.5f, 3.6f});
        box(car, {1.6f, 0.2f, 0.4f})->setCenter({0, 0.3f, -1.6f});
        car->AddComponent<TriggerLog>()->log = &log;
        if (order != Order::WheelsFirst) makeWheels();
        if (order != Order::PartsFirst) makeParts();
        for (GameObject* go : wheels) go->transform()->SetParent(car->transform(), true);
        for (GameObject* go : parts) go->transform()->SetParent(car->transform(), true);
        return rb;
    }

    void buildLevel() {
        box(make(*scene, "Ground", {0, -0.5f, 0}), {200, 1, 200});
        GameObject* zone = make(*scene, "Zone", {0, 1, 0});
        box(zone, {10, 4, 10}, true);
        zone->AddComponent<TriggerLog>()->log = &log;
    }
};

TEST_P(TeardownTest, FreeingTheScenesInAnyOrderLeavesNothingBehind) {
    const Case& c = GetParam();
    if (c.levelFirst) {
        buildLevel();
        buildCar(c.order);
    } else {
        buildCar(c.order);
        buildLevel();
    }
    seconds(1);
    // Settled on its wheels, in the zone: pairs and a vehicle are live when the scenes go.
    ASSERT_NE(std::find(log.begin(), log.end(), "Zone:Enter:Car"), log.end());
    log.clear();
    scene.reset();
    EXPECT_TRUE(log.empty()) << "no game code runs while the scenes are freed: " << log.front();
    // The behaviours the engine still lists went with the scenes.
    Engine::reset();

    // A car built afterwards gets a world of its own and stands on its wheels.
    PhysicsTest::ground();
    GameObject* car = object("Car", {0, 1, 0});
    auto* rb = car->AddComponent<RigidBody>();
    rb->setMass(800);
    PhysicsTest::box("Body", {0, 1, 0}, {1.6f, 0.5f, 3.6f}, false, car->transform());
    std::vector<WheelCollider*> wheels;
    for (Vector3 at : {Vector3{-0.8f, 0.9f, 1.3f}, Vector3{0.8f, 0.9f, 1.3f},
                       Vector3{-0.8f, 0.9f, -1.3f}, Vector3{0.8f, 0.9f, -1.3f}}) {
        auto* w = object("Wheel", at, car->transform())->AddComponent<WheelCollider>();
        w->radius = 0.35f;
        wheels.push_back(w);
    }
    seconds(2);
    for (auto* w : wheels) {
        EXPECT_TRUE(w->isGrounded());
        EXPECT_EQ(w->attachedRigidBody(), rb);
    }
    EXPECT_LT(rb->velocity().magnitude(), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Orders, TeardownTest,
                         ::testing::Values(Case{"BodyFirst", Order::BodyFirst, false},
                                           Case{"WheelsFirst", Order::WheelsFirst, false},
                                           Case{"PartsFirst", Order::PartsFirst, false},
                                           Case{"LevelFirstBodyFirst", Order::BodyFirst, true},
                                           Case{"LevelFirstWheelsFirst", Order::WheelsFirst, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace eng::testing
