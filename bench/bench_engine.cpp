// Frame-loop costs: updates, resumed sequences, and reading a scene file.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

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
