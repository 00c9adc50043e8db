// Frame-loop costs: updates, resumed sequences, world-position reads, reading a scene file,
// and copying prefabs. Where a figure has a floor (what the hardware or a library costs for the
// same work), the floor is timed in the same run and the figure printed as a ratio to it
// (`x_floor`): the machines are shared, so only ratios compare between runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_file.h"

using namespace eng;

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds per call of f, over about a tenth of a second.
template <class F>
double nsPerCall(F&& f) {
    std::int64_t calls = 0;
    const auto t0 = Clock::now();
    Clock::duration spent{};
    do {
        for (int i = 0; i < 64; ++i) f();
        calls += 64;
        spent = Clock::now() - t0;
    } while (spent < std::chrono::milliseconds(100));
    return std::chrono::duration<double, std::nano>(spent).count() / double(calls);
}

// The benchmark's own loop, timed the same way as the floor.
template <class F>
double timedLoop(benchmark::State& state, F&& f) {
    const auto t0 = Clock::now();
    for (auto _ : state) f();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() /
           double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The override is empty, so a frame full of these measures what the engine spends on reaching each
// Update.
struct Idle : Behaviour {
    void Update() override {}
};
REGISTER(Idle);

// The floor of an idle frame: one virtual call per behaviour, each object on the heap of its
// own, called through a base pointer as the frame does.
struct Callee {
    virtual ~Callee() = default;
    virtual void Update() = 0;
};
struct IdleCallee : Callee {
    void Update() override {}
};
struct OtherCallee : Callee {
    void Update() override {}
};
[[gnu::noinline]] std::unique_ptr<Callee> makeCallee(int i) {
    if (i < 0) return std::make_unique<OtherCallee>();  // never: keeps the call virtual
    return std::make_unique<IdleCallee>();
}

// The sequence never finishes: it waits a frame, adds one and waits again. Sequences started on
// the same component share the one counter.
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

// Holds an integer, a float, a text and an object reference, so loading and copying it exercise
// each of these kinds of field.
struct Cargo : Behaviour {
    int a = 0;
    float b = 0;
    std::string c;
    Ref<GameObject> link;
};
// These names are the keys that the JSON builders below write, so renaming a field here means
// renaming it there.
REGISTER(Cargo)
    .field("a", &Cargo::a)
    .field("b", &Cargo::b)
    .field("c", &Cargo::c)
    .field("link", &Cargo::link);

void FrameOf1000IdleBehaviours(benchmark::State& state) {
    Engine::reset();
    for (int i = 0; i < 1000; ++i) Engine::createObject("o")->AddComponent<Idle>();
    Engine::frame(1.0 / 60);
    const double frameNs = timedLoop(state, [] { Engine::frame(1.0 / 60); });
    Engine::reset();
    std::vector<std::unique_ptr<Callee>> callees;
    for (int i = 0; i < 1000; ++i) callees.push_back(makeCallee(i));
    const double floorNs = nsPerCall([&] {
        for (auto& c : callees) c->Update();
    });
    state.counters["floor_us"] = floorNs / 1000;
    state.counters["x_floor"] = frameNs / floorNs;  // goal: 1.5 or less
}
BENCHMARK(FrameOf1000IdleBehaviours)->Unit(benchmark::kMicrosecond);

void Resume10000Sequences(benchmark::State& state) {
    Engine::reset();
    auto* w = Engine::createObject("w")->AddComponent<Waiter>();
    // All 10,000 sequences belong to one component, so a frame that resumes each of them once
    // raises the counter by 10,000.
    for (int i = 0; i < 10000; ++i) w->StartCoroutine(w->loop());
    Engine::frame(1.0 / 60);
    for (auto _ : state) Engine::frame(1.0 / 60);
    // A running total that also includes resumes outside the timed loop, not a figure per frame.
    // It is read before the reset below, while the component is still in use.
    state.counters["resumed"] = w->resumed;
    Engine::reset();
}
BENCHMARK(Resume10000Sequences)->Unit(benchmark::kMicrosecond);

// The root and the transform 8 levels under it.
std::pair<Transform*, Transform*> chainEightDeep() {
    Transform* root = Engine::createObject("root")->transform();
    Transform* t = root;
    // Each link sits 1 above its parent and turns 10 degrees about the vertical. The turns leave
    // vertical offsets alone, so the last link ends at height 8 with a turn of 80 degrees, and
    // each level still has a real rotation to combine.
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
        // Nothing moves between reads, so this times a repeated read of an unchanged chain.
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
    // Filled only for the argument 1. It is declared after the counter it refers to, so it is
    // destroyed first.
    std::optional<TransformListener> listener;
    if (state.range(0)) listener.emplace([&told](Transform&) { ++told; });
    float x = 0;
    for (auto _ : state) {
        // Switches between 1 and 0, so each write is a real change of position; writing the same
        // value again could not be relied on to disturb the chain.
        x = x == 0 ? 1 : 0;
        root->setLocalPosition({x, 0, 0});
        Vector3 p = deep->position();
        benchmark::DoNotOptimize(p);
    }
    // The total is divided by the iterations, giving notifications per move: 0 without a listener.
    state.counters["told"] = benchmark::Counter(told, benchmark::Counter::kAvgIterations);
    Engine::reset();
}
BENCHMARK(WorldPosition8DeepAfterRootMoved)->ArgName("listener")->Arg(0)->Arg(1);

// Makes 3,000 components, and each links to "o0", so a load has as many references to resolve by
// name. The first object's links point at itself.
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
    const double loadNs = timedLoop(state, [&] {
        Engine::reset();
        auto roots =
            loadObjects(nlohmann::json::parse(text), *Engine::activeScene(), "Bench.scene.json");
        benchmark::DoNotOptimize(roots.data());
    });
    Engine::reset();
    const double parseNs = nsPerCall([&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); });
    state.counters["parse_ms"] = parseNs / 1e6;
    state.counters["x_parse"] = loadNs / parseNs;
}
BENCHMARK(LoadScene1000ObjectsX3Components)->Unit(benchmark::kMillisecond);

// Fires its persistent listeners; the car's parts are wired through it.
struct Switch : Behaviour {
    Event<> onHit;
    int hits = 0;
    void Hit() { ++hits; }
};
// Listeners in the prefab name "Hit" as text, so the method has to be registered under that name
// as well as the event field.
REGISTER(Switch).field("onHit", &Switch::onHit).method("Hit", &Switch::Hit);

// A car of 30 objects: a root, a body with 16 panels, and 4 wheels of 3 objects each. Parts
// refer to each other and their switches call one another.
nlohmann::json carPrefab() {
    using nlohmann::json;
    // Makes one object with a Cargo that links to one path and a Switch whose listener calls Hit
    // on another. Paths are written from the root, as in "Car/Body".
    auto part = [](const std::string& name, const std::string& link, const std::string& target) {
        return json{
            {"name", name},
            {"components",
             {{{"type", "Cargo"}, {"a", 1}, {"b", 0.5}, {"c", name}, {"link", {{"ref", link}}}},
              {{"type", "Switch"},
               {"onHit", {{{"target", target}, {"component", "Switch"}, {"method", "Hit"}}}}}}}};
    };
    json panels = json::array();
    for (int i = 0; i < 16; ++i)
        panels.push_back(part("Panel " + std::to_string(i), "Car/Body", "Car"));
    json body = part("Body", "Car", "Car");
    // The panels go in before the body is placed in the list below, because the list takes a copy;
    // panels added to the body later would be missing from the car.
    body["children"] = panels;
    json children = json::array({body});
    for (const char* w : {"FL", "FR", "RL", "RR"}) {
        std::string wheel = std::string("Wheel ") + w;
        json hub = part("Hub", "Car/" + wheel, "Car/" + wheel);
        json tyre = part("Tyre", "Car/" + wheel + "/Hub", "Car/Body");
        // Wheel and hub call each other's switch, and the tyre calls the body's, so the wiring
        // runs in loops and across branches, not just from parent to child.
        json o = part(wheel, "Car/Body", "Car/" + wheel + "/Hub");
        o["children"] = {hub, tyre};
        children.push_back(o);
    }
    // The root completes the count: 1 root, 1 body, 16 panels and 4 times 3 wheel objects make 30.
    json root = part("Car", "Car/Body", "Car/Body");
    root["children"] = children;
    return {{"objects", {root}}};
}

// The car prefab registered from a file, as the game's are.
struct CarPrefabFile {
    // The process id keeps two runs at the same time from sharing, and deleting, one folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gearloft-bench-" + std::to_string(::getpid()));
    CarPrefabFile() {
        std::filesystem::create_directories(dir);
        // The unnamed stream closes at the end of this statement, so the file is complete on disk
        // before the folder is registered.
        std::ofstream(dir / "Car.prefab.json") << carPrefab().dump();
        Resources::clear();
        Resources::registerFolder(dir.string());
    }
    ~CarPrefabFile() {
        // The registry is emptied before the files it was filled from are removed.
        Resources::clear();
        std::filesystem::remove_all(dir);
    }
};

// Counts the object itself and everything below it, so a childless object gives 1.
int objectsUnder(GameObject* go) {
    int n = 1;
    for (Transform* ch : go->transform()->children()) n += objectsUnder(ch->gameObject());
    return n;
}

// Copies pile up in batches, cleared outside the timing.
template <class Make>
void cloneLoop(benchmark::State& state, Make make) {
    std::vector<GameObject*> made;
    for (auto _ : state) {
        made.push_back(make());
        // A limit on live copies keeps memory bounded, and clearing by batch pauses the timer once
        // in 256 copies instead of at each one. With 600 iterations, two batches are cleared here
        // and the last 88 copies after the loop.
        if (made.size() == 256) {
            state.PauseTiming();
            for (GameObject* go : made) Engine::destroyImmediate(go);
            made.clear();
            state.ResumeTiming();
        }
    }
    for (GameObject* go : made) Engine::destroyImmediate(go);
}

// Goal: 50 us or less. The car in the scene also points at an object outside it.
void CloneCarPrefab30Objects(benchmark::State& state) {
    Engine::reset();
    CarPrefabFile file;
    GameObject* road = Engine::createObject("Road");
    GameObject* car = Resources::Instantiate("Car");
    // Replaces the link to the body that the prefab gives the root.
    car->GetComponent<Cargo>()->link = road;
    state.counters["objects"] = objectsUnder(car);
    cloneLoop(state, [&] { return Instantiate(car); });
    Engine::reset();
}
BENCHMARK(CloneCarPrefab30Objects)->Unit(benchmark::kMicrosecond);

// The same car made by name, from its parsed file.
void InstantiateCarPrefabByName(benchmark::State& state) {
    Engine::reset();
    CarPrefabFile file;
    // The first use by name happens before timing, so its extra work is not counted. This copy
    // stays in the scene until the reset.
    Resources::Instantiate("Car");
    cloneLoop(state, [] { return Resources::Instantiate("Car"); });
    Engine::reset();
}
BENCHMARK(InstantiateCarPrefabByName)->Unit(benchmark::kMicrosecond);

// 66 cars as prefab instances, each renamed, placed and with an override, and 20 plain
// objects that refer into them: 2,000 objects.
nlohmann::json sceneOf2000ObjectsWithInstances() {
    using nlohmann::json;
    json lane = json::array();
    // Cars stand 6 apart and are renamed "Car 0" to "Car 65", which gives each its own path. The
    // override switches the front left wheel off on odd cars: car 3 has it inactive, car 4 active.
    for (int i = 0; i < 66; ++i)
        lane.push_back({{"prefab", "Car"},
                        {"name", "Car " + std::to_string(i)},
                        {"position", {0, 0, i * 6}},
                        {"override",
                         {{"", {{"Cargo", {{"a", i}, {"link", {{"ref", "Road"}}}}}}},
                          {"Wheel FL", {{"active", i % 2 == 0}}}}}});
    // 66 cars of 30 objects make 1,980; Road, Lane and the 18 watchers below bring the scene to
    // 2,000.
    json objects = json::array({{{"name", "Road"}}, {{"name", "Lane"}, {"children", lane}}});
    // Each watcher links to the body of the car with its own number, a path that exists only once
    // the prefab instance has been expanded and renamed. Keep this count at or below the number of
    // cars.
    for (int i = 0; i < 18; ++i)
        objects.push_back({{"name", "Watcher " + std::to_string(i)},
                           {"components",
                            {{{"type", "Cargo"},
                              {"link", {{"ref", "Lane/Car " + std::to_string(i) + "/Body"}}}}}}});
    return {{"scene", "Bench"}, {"objects", objects}};
}

// Goal: 40 ms or less.
void LoadScene2000ObjectsFromPrefabInstances(benchmark::State& state) {
    // Registered once, ahead of the loop: each load looks up "Car" by name, so the registration
    // has to outlast the resets between loads.
    CarPrefabFile file;
    std::string text = sceneOf2000ObjectsWithInstances().dump();
    size_t objects = 0;
    for (auto _ : state) {
        // Clearing the previous load is timed along with parsing and building.
        Engine::reset();
        auto roots =
            loadObjects(nlohmann::json::parse(text), *Engine::activeScene(), "Bench.scene.json");
        // Overwritten on each pass, so the counter reports the size of the last scene loaded, not
        // a sum.
        objects = Engine::activeScene()->objects().size();
        benchmark::DoNotOptimize(roots.data());
    }
    state.counters["objects"] = double(objects);
    Engine::reset();
}
BENCHMARK(LoadScene2000ObjectsFromPrefabInstances)->Unit(benchmark::kMillisecond);

}  // namespace
