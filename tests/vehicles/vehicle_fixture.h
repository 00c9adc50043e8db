#pragma once
// Flat ground and the vehicles built on it the way a scene builds them: a body, its box and
// its wheel colliders, with visible wheel models.
#include <string>

#include "platform/render/mesh.h"
#include "platform/vehicles/bike_controller.h"
#include "platform/vehicles/helicopter_controller.h"
#include "platform/vehicles/vehicle_controller.h"
#include "tests/physics/physics_fixture.h"

namespace eng::testing {

class VehicleTest : public PhysicsTest {
protected:
    void TearDown() override {
        VehicleController::setControllerType(ControllerType::Keyboard);
        PhysicsTest::TearDown();
    }

    // A 1350 kg car facing +z with its wheels' models as children of the wheels' objects.
    static VehicleController* car(const std::string& name = "Car", Vector3 at = {0, 1, 0}) {
        GameObject* go = object(name, at);
        go->AddComponent<RigidBody>()->setMass(1350);
        box(name + "Body", at + Vector3{0, 0.1f, 0}, {1.7f, 0.6f, 4}, false, go->transform());
        auto* c = go->AddComponent<VehicleController>();
        VehicleWheel* slots[] = {&c->frontLeft, &c->frontRight, &c->rearLeft, &c->rearRight};
        const Vector3 offsets[] = {
            {-0.8f, -0.1f, 1.3f}, {0.8f, -0.1f, 1.3f}, {-0.8f, -0.1f, -1.3f}, {0.8f, -0.1f, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            GameObject* w =
                object(name + "Wheel" + std::to_string(i), at + offsets[i], go->transform());
            auto* wc = w->AddComponent<WheelCollider>();
            wc->radius = 0.35f;
            slots[i]->collider = wc;
            slots[i]->model =
                object(name + "Model" + std::to_string(i), at + offsets[i], go->transform())
                    ->transform();
        }
        return c;
    }

    // Two kilometres square, room for a top-speed run. A flat mesh rather than a box: wheel
    // rays lose precision on a box that size (the car sits centimetres off and drags).
    static void road() {
        GameObject* g = object("Road", {});
        g->transform()->setLocalScale({200, 1, 200});
        g->AddComponent<MeshCollider>()->setSharedMesh(Mesh::Load("plane"));
    }

    // A 220 kg bike facing +z, wheels 1.4 m apart.
    static BikeController* bike(Vector3 at = {0, 1, 0}) {
        GameObject* go = object("Bike", at);
        go->AddComponent<RigidBody>()->setMass(220);
        box("BikeBody", at + Vector3{0, 0.2f, 0}, {0.4f, 0.6f, 1.6f}, false, go->transform());
        auto* b = go->AddComponent<BikeController>();
        for (float z : {0.7f, -0.7f}) {
            auto* wc = object(z > 0 ? "Front" : "Rear", at + Vector3{0, -0.2f, z}, go->transform())
                           ->AddComponent<WheelCollider>();
            wc->radius = 0.32f;
            wc->suspensionSpring = {};
            wc->suspensionSpring.spring = 12000;
            wc->suspensionSpring.damper = 1500;
            (z > 0 ? b->frontWheel : b->rearWheel).collider = wc;
        }
        return b;
    }

    // A 1200 kg helicopter standing on its skids, which are its origin.
    static HelicopterController* helicopter(Vector3 at = {0, 0.01f, 0}) {
        GameObject* go = object("Helicopter", at);
        go->AddComponent<RigidBody>()->setMass(1200);
        box("Cabin", at + Vector3{0, 0.8f, 0}, {2, 1.6f, 6}, false, go->transform());
        return go->AddComponent<HelicopterController>();
    }

    static void hold(const char* axis, float v) { Input::holdAxis(axis, v); }
    static float kmh(const RigidBody* rb) { return rb->velocity().magnitude() * 3.6f; }
};

// One car standing on a long road, settled on its springs.
class CarTest : public VehicleTest {
protected:
    VehicleController* c = nullptr;
    RigidBody* rb = nullptr;

    void SetUp() override {
        VehicleTest::SetUp();
        road();
        c = car();
        rb = c->body();
        seconds(1);  // settle on the springs
    }
    Vector3 at() const { return c->transform()->position(); }
};

}  // namespace eng::testing
