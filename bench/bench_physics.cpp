// Physics costs: the trigger pass with 1,000 overlapping pairs (goal: 0.1 ms a step), the whole
// step around it, and a ray cast into a street of boxes.
#include <benchmark/benchmark.h>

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

}  // namespace
