// Vehicle costs: one frame of 0.02 s (one physics step) with a driven car and 20 traffic cars
// going round two loops, the way the open world runs them.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/mesh.h"
#include "platform/runtime.h"
#include "platform/vehicles/vehicle_controller.h"
#include "platform/vehicles/waypoint_follower.h"

using namespace eng;

namespace {

// The position is set after parenting, so p is a world position for children too: Body at {0, 1.1,
// -50} ends up 0.1 above the car's origin at {0, 1, -50}.
GameObject* at(const std::string& name, Vector3 p, Transform* parent = nullptr) {
    GameObject* go = Engine::createObject(name);
    if (parent) go->transform()->SetParent(parent, false);
    go->transform()->setPosition(p);
    return go;
}

// Clears the previous world and input first, because the benchmark library may call the benchmark
// function several times while it settles on an iteration count.
void buildStreets() {
    Engine::reset();
    Runtime::installHooks();
    Input::reset();
    GameObject* road = at("Road", {});
    road->transform()->setLocalScale({200, 1, 200});
    road->AddComponent<MeshCollider>()->setSharedMesh(Mesh::Load("plane"));

    GameObject* car = at("Car", {0, 1, -50});
    car->AddComponent<RigidBody>()->setMass(1350);
    at("Body", {0, 1.1f, -50}, car->transform())
        ->AddComponent<BoxCollider>()
        ->setSize({1.7f, 0.6f, 4});
    auto* c = car->AddComponent<VehicleController>();
    VehicleWheel* slots[] = {&c->frontLeft, &c->frontRight, &c->rearLeft, &c->rearRight};
    // Same order as slots, as the loop below pairs them by index. Front wheels are at positive z:
    // the front left one lands at {-0.8, 0.9, -48.7}.
    const Vector3 offsets[] = {
        {-0.8f, -0.1f, 1.3f}, {0.8f, -0.1f, 1.3f}, {-0.8f, -0.1f, -1.3f}, {0.8f, -0.1f, -1.3f}};
    for (int i = 0; i < 4; ++i) {
        auto* w = at("Wheel", Vector3{0, 1, -50} + offsets[i], car->transform());
        slots[i]->collider = w->AddComponent<WheelCollider>();
        slots[i]->collider->radius = 0.35f;
        // The rim hangs from the car and not from the wheel object, though it starts at the
        // wheel's position.
        slots[i]->model = at("Rim", w->transform()->position(), car->transform())->transform();
    }
    c->maxSpeed = 80;
    c->AllowControl();

    for (int loop = 0; loop < 2; ++loop) {
        const float x0 = loop == 0 ? -60.0f : 20.0f;
        auto* path = at("Loop", {x0, 0, 0})->AddComponent<WaypointPath>();
        path->points = {{0, 0, 0}, {0, 0, 40}, {40, 0, 40}, {40, 0, 0}};
        for (int i = 0; i < 10; ++i) {
            // Ten cars per loop, 4 apart from z 0 to 36; two loops make the 20 of the benchmark's
            // name.
            GameObject* t = at("Traffic", {x0, 0, float(i) * 4});
            t->AddComponent<RigidBody>()->setIsKinematic(true);
            at("TrafficBody", {x0, 0.8f, float(i) * 4}, t->transform())
                ->AddComponent<BoxCollider>()
                ->setSize({1.8f, 1.4f, 3.6f});
            auto* front = at("Front", {x0, 0.8f, float(i) * 4 + 2.5f}, t->transform())
                              ->AddComponent<BoxCollider>();
            front->setIsTrigger(true);
            // Centred 2.5 ahead and 1.5 long, the trigger spans 1.75 to 3.25. The next car's body
            // starts at 4 - 1.8 = 2.2, so the queue begins with triggers overlapping bodies.
            front->setSize({1.8f, 1.4f, 1.5f});
            auto* f = t->AddComponent<WaypointFollower>();
            f->path = path;
            f->speed = 8;
        }
    }
    Input::holdAxis("Vertical", 1);
    Input::holdAxis("Horizontal", 0.3f);
    for (int i = 0; i < 50; ++i) Engine::frame(0.02);  // settled and under way
}

void FrameWithADrivenCarAnd20Followers(benchmark::State& state) {
    buildStreets();
    // Only the frames are timed. The world carries on from one iteration to the next and is not
    // rebuilt.
    for (auto _ : state) Engine::frame(0.02);
    Engine::reset();
    Input::reset();
}
BENCHMARK(FrameWithADrivenCarAnd20Followers)->Unit(benchmark::kMicrosecond);

}  // namespace
