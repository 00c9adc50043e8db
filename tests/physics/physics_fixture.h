/*
 * Gives physics tests a fresh world, default physics settings and empty input, and lets them build
 * objects and advance time in a line or two. Tests create bodies and boxes with the static
 * builders, then call steps() or seconds(), which run the frame loop by hand. Derived fixtures
 * that override SetUp() must call this one first.
 */
#pragma once
// A clean world with the physics step hooked into the frame loop, and small builders.
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/character.h"
#include "platform/physics/physics.h"
#include "platform/physics/wheel_collider.h"
#include "platform/runtime.h"
#include "tests/core/vector_near.h"
#include "tests/core/world_fixture.h"

namespace eng::testing {

// Writes "<its object>:<Enter|Stay|Exit>:<the other's object>" to a shared log.
struct TriggerLog : Behaviour {
    // Not owned: the vector must outlive this component or be unset. With null, events are
    // dropped.
    std::vector<std::string>* log = nullptr;
    void note(const char* what, Collider* other) {
        if (log) log->push_back(gameObject()->name + ":" + what + ":" + other->gameObject()->name);
    }
    void OnTriggerEnter(Collider* c) override { note("Enter", c); }
    void OnTriggerStay(Collider* c) override { note("Stay", c); }
    void OnTriggerExit(Collider* c) override { note("Exit", c); }
};

class PhysicsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Runtime::installHooks();
        Physics::resetSettings();
        Input::reset();
    }
    void TearDown() override {
        WorldTest::TearDown();
        Physics::resetSettings();
        Input::reset();
    }

    static GameObject* object(const std::string& name, Vector3 at, Transform* parent = nullptr) {
        // The parent is set before the position, so `at` is applied last and not altered by the
        // attaching.
        GameObject* go = Engine::createObject(name);
        if (parent) go->transform()->SetParent(parent, false);
        go->transform()->setPosition(at);
        return go;
    }
    static BoxCollider* box(const std::string& name, Vector3 at, Vector3 size, bool trigger = false,
                            Transform* parent = nullptr) {
        auto* c = object(name, at, parent)->AddComponent<BoxCollider>();
        c->setSize(size);
        c->setIsTrigger(trigger);
        return c;
    }
    static BoxCollider* ground(float top = 0) {
        // The box is 1 thick and centred half a unit below `top`, which puts its upper face
        // exactly there.
        return box("Ground", {0, top - 0.5f, 0}, {200, 1, 200});
    }
    static RigidBody* body(Component* c, float mass = 1) {
        auto* rb = c->gameObject()->AddComponent<RigidBody>();
        rb->setMass(mass);
        return rb;
    }
    // Whole fixed steps of game time through the frame loop.
    static void steps(int n) {
        for (int i = 0; i < n; ++i) Engine::frame(0.02);
    }
    // Adding 0.5 rounds to the nearest step, so a quotient such as 24.9999 does not lose one: 0.5
    // seconds gives 25.
    static void seconds(float s) { steps(int(s / 0.02f + 0.5f)); }
};

}  // namespace eng::testing
