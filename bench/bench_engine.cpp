// Frame-loop costs: updates, resumed sequences, world-position reads, and reading a scene
// file.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_file.h"

using namespace eng;

namespace {

struct Idle : Behaviour {
    void Update() override {}
};
REGISTER(Idle);

struct Waiter : Behaviour {
    int resumed = 0;
    Routine loop() {
        for (;;) {
            co_await NextFrame{};
            ++resumed;
        }
    }
};
REGISTER(Waiter);

struct Cargo : Behaviour {
    int a = 0;
    float b = 0;
    std::string c;
    Ref<GameObject> link;
};
REGISTER(Cargo)
    .field("a", &Cargo::a)
    .field("b", &Cargo::b)
    .field("c", &Cargo::c)
    .field("link", &Cargo::link);

void FrameOf1000IdleBehaviours(benchmark::State& state) {
    Engine::reset();
    for (int i = 0; i < 1000; ++i) Engine::createObject("o")->AddComponent<Idle>();
    Engine::frame(1.0 / 60);
    for (auto _ : state) Engine::frame(1.0 / 60);
    Engine::reset();
}
BENCHMARK(FrameOf1000IdleBehaviours)->Unit(benchmark::kMicrosecond);

void Resume10000Sequences(benchmark::State& state) {
    Engine::reset();
    auto* w = Engine::createObject("w")->AddComponent<Waiter>();
    for (int i = 0; i < 10000; ++i) w->StartCoroutine(w->loop());
    Engine::frame(1.0 / 60);
    for (auto _ : state) Engine::frame(1.0 / 60);
    state.counters["resumed"] = w->resumed;
    Engine::reset();
}
BENCHMARK(Resume10000Sequences)->Unit(benchmark::kMicrosecond);

// The root and the transform 8 levels under it.
std::pair<Transform*, Transform*> chainEightDeep() {
    Transform* root = Engine::createObject("root")->transform();
    Transform* t = root;
    for (int i = 0; i < 8; ++i) {
        Transform* next = Engine::createObject("link")->transform();
        next->SetParent(t, false);
        next->setLocalPosition({0, 1, 0});
        next->setLocalRotation(Quaternion::Euler(0, 10, 0));
        t = next;
    }
    return {root, t};
}

// Goal: 20 ns or less.
void WorldPosition8DeepUnchanged(benchmark::State& state) {
    Engine::reset();
    Transform* deep = chainEightDeep().second;
    for (auto _ : state) {
        Vector3 p = deep->position();
        benchmark::DoNotOptimize(p);
    }
    Engine::reset();
}
BENCHMARK(WorldPosition8DeepUnchanged);

// The root moves before each read, so all nine links are recomputed; with a listener the
// change also tells all nine.
void WorldPosition8DeepAfterRootMoved(benchmark::State& state) {
    Engine::reset();
    auto [root, deep] = chainEightDeep();
    int told = 0;
    std::optional<TransformListener> listener;
    if (state.range(0)) listener.emplace([&told](Transform&) { ++told; });
    float x = 0;
    for (auto _ : state) {
        x = x == 0 ? 1 : 0;
        root->setLocalPosition({x, 0, 0});
        Vector3 p = deep->position();
        benchmark::DoNotOptimize(p);
    }
    state.counters["told"] = benchmark::Counter(told, benchmark::Counter::kAvgIterations);
    Engine::reset();
}
BENCHMARK(WorldPosition8DeepAfterRootMoved)->ArgName("listener")->Arg(0)->Arg(1);

nlohmann::json sceneOf1000Objects() {
    using nlohmann::json;
    json objects = json::array();
    for (int i = 0; i < 1000; ++i) {
        json comps = json::array();
        for (int k = 0; k < 3; ++k)
            comps.push_back({{"type", "Cargo"},
                             {"a", i},
                             {"b", 0.5},
                             {"c", "text"},
                             {"link", {{"ref", "o0"}}}});
        objects.push_back(
            {{"name", "o" + std::to_string(i)}, {"position", {i, 0, 0}}, {"components", comps}});
    }
    return {{"scene", "Bench"}, {"objects", objects}};
}

void LoadScene1000ObjectsX3Components(benchmark::State& state) {
    // Parsing included: the text is what sits on disk.
    std::string text = sceneOf1000Objects().dump();
    for (auto _ : state) {
        Engine::reset();
        auto roots =
            loadObjects(nlohmann::json::parse(text), *Engine::activeScene(), "Bench.scene.json");
        benchmark::DoNotOptimize(roots.data());
    }
    Engine::reset();
}
BENCHMARK(LoadScene1000ObjectsX3Components)->Unit(benchmark::kMillisecond);

}  // namespace
