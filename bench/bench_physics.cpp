// Physics costs: the trigger pass with 1,000 overlapping pairs (goal: 0.1 ms a step), the whole
// step around it, a ray cast into a street of boxes, and a step of 100 moving cars built like
// the traffic's, with Bullet's own share of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"

using namespace eng;

namespace {

struct Counter : Behaviour {
    int stays = 0;
    void OnTriggerStay(Collider*) override { ++stays; }
};
REGISTER(Counter);

// Static trigger volumes in a row, each with a kinematic box inside it, as traffic cars sit in
// the volumes of a street; both sides listen, as the game's trigger objects and cars do.
void buildPairs(int n) {
    Engine::reset();
    for (int i = 0; i < n; ++i) {
        Vector3 at{float(i % 40) * 4, 0, float(i / 40) * 4};
        GameObject* zone = Engine::createObject("Zone");
        zone->transform()->setPosition(at);
        zone->AddComponent<BoxCollider>()->setIsTrigger(true);
        zone->GetComponent<BoxCollider>()->setSize({2, 2, 2});
        zone->AddComponent<Counter>();
        GameObject* car = Engine::createObject("Car");
        car->transform()->setPosition(at);
        car->AddComponent<BoxCollider>();
        car->AddComponent<RigidBody>()->setIsKinematic(true);
        car->AddComponent<Counter>();
    }
    Physics::Simulate(0.02f);
}

void TriggerPassFor1000Pairs(benchmark::State& state) {
    buildPairs(1000);
    auto& system = physics_detail::System::of(*Engine::activeScene());
    std::vector<physics_detail::Pair> pairs;
    system.collectPairs(pairs);
    if (pairs.size() != 1000) state.SkipWithError("the pairs do not overlap");
    for (auto _ : state) system.dispatchTriggers();
    state.counters["pairs"] = double(pairs.size());
    Engine::reset();
}
BENCHMARK(TriggerPassFor1000Pairs)->Unit(benchmark::kMicrosecond);

void StepWith1000Pairs(benchmark::State& state) {
    buildPairs(1000);
    for (auto _ : state) Physics::Simulate(0.02f);
    Engine::reset();
}
BENCHMARK(StepWith1000Pairs)->Unit(benchmark::kMicrosecond);

void RaycastIntoAStreetOf1000Boxes(benchmark::State& state) {
    Engine::reset();
    for (int i = 0; i < 1000; ++i) {
        GameObject* go = Engine::createObject("Block");
        go->transform()->setPosition({float(i % 40) * 4, 0, float(i / 40) * 4});
        go->AddComponent<BoxCollider>();
    }
    RaycastHit hit;
    Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit);
    int n = 0;
    for (auto _ : state) {
        Vector3 from{float(n % 160), 10, float((n * 7) % 100)};
        benchmark::DoNotOptimize(Physics::Raycast(from, {0.3f, -1, 0.2f}, hit));
        ++n;
    }
    Engine::reset();
}
BENCHMARK(RaycastIntoAStreetOf1000Boxes)->Unit(benchmark::kMicrosecond);

// A traffic car's shape: a kinematic box body with a front and a rear trigger, and a model of
// 58 objects under it (ten bodies of which one shows, as the traffic's cars have them).
struct BenchCar {
    RigidBody* rb = nullptr;
    float angle = 0;
};

std::vector<BenchCar> buildCars(int n) {
    Engine::reset();
    GameObject* ground = Engine::createObject("Ground");
    ground->transform()->setPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->setSize({400, 1, 400});
    std::vector<BenchCar> cars;
    for (int i = 0; i < n; ++i) {
        GameObject* car = Engine::createObject("Car");
        car->AddComponent<BoxCollider>()->setSize({1.9f, 1.4f, 4.4f});
        auto* rb = car->AddComponent<RigidBody>();
        rb->setIsKinematic(true);
        rb->setUseGravity(false);
        for (float z : {4.3f, -2.6f}) {
            GameObject* sensor = Engine::createObject("Sensor");
            sensor->transform()->SetParent(car->transform(), false);
            auto* trigger = sensor->AddComponent<BoxCollider>();
            trigger->setIsTrigger(true);
            trigger->setSize({1.8f, 1.2f, 1});
            trigger->setCenter({0, 0.5f, z});
        }
        GameObject* models = Engine::createObject("Models");
        models->transform()->SetParent(car->transform(), false);
        for (int m = 0; m < 10; ++m) {
            GameObject* model = Engine::createObject("Model");
            model->transform()->SetParent(models->transform(), false);
            model->SetActive(m == 0);
            for (int p = 0; p < 4; ++p) {
                GameObject* part = Engine::createObject("Part");
                part->transform()->SetParent(model->transform(), false);
                part->transform()->setLocalPosition({0, 0.5f, float(p) - 1.5f});
            }
        }
        const float angle = 6.2831853f * float(i) / float(n);
        cars.push_back({rb, angle});
    }
    return cars;
}

// Each car drives round a circle of 150 m radius, 9 m apart at 100 cars, moved as the
// traffic moves them (MovePosition and MoveRotation before each step).
void driveCars(std::vector<BenchCar>& cars, float dt) {
    for (BenchCar& c : cars) {
        c.angle += 9.0f / 150 * dt;
        const Vector3 at{150 * std::cos(c.angle), 0.7f, 150 * std::sin(c.angle)};
        c.rb->MovePosition(at);
        c.rb->MoveRotation(Quaternion::Euler(0, -c.angle * 57.29578f, 0));
    }
}

struct BulletClock {
    static inline std::chrono::steady_clock::time_point began;
    static inline double seconds = 0;
    static void pre(btDynamicsWorld*, btScalar) { began = std::chrono::steady_clock::now(); }
    static void post(btDynamicsWorld*, btScalar) {
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }
};

void StepWith100MovingCars(benchmark::State& state) {
    auto cars = buildCars(100);
    for (int i = 0; i < 10; ++i) {
        driveCars(cars, 0.02f);
        Physics::Simulate(0.02f);
    }
    btDiscreteDynamicsWorld* world = physics_detail::System::of(*Engine::activeScene()).bullet();
    if (!world) return state.SkipWithError("no physics world");
    world->setInternalTickCallback(&BulletClock::pre, nullptr, true);
    world->setInternalTickCallback(&BulletClock::post, nullptr, false);
    BulletClock::seconds = 0;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        driveCars(cars, 0.02f);
        Physics::Simulate(0.02f);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Bullet's step over the whole step with the cars' moves, summed over the run.
    state.counters["bullet_share"] = BulletClock::seconds / total;
    state.counters["us_per_car"] = total * 1e6 / double(state.iterations()) / 100;
    Engine::reset();
}
BENCHMARK(StepWith100MovingCars)->Unit(benchmark::kMicrosecond);

}  // namespace
