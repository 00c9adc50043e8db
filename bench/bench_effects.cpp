// Per-frame costs of the small effects in an open-world frame: heavy rain, the countdown, the
// date label, spinning props and a billboard.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "view/billboard.h"
#include "view/countdown_timer.h"
#include "view/date_label.h"
#include "view/rotators.h"
#include "view/weather.h"

using namespace eng;
using namespace gearloft;

namespace {

// Rain at its heaviest: 299 a second living 2 s, some 600 live particles.
void BM_HeavyRainStep(benchmark::State& state) {
    // The world is emptied before and after, so objects of one benchmark do not add to the cost of
    // the next.
    Engine::reset();
    auto* rain = Engine::createObject("Rain")->AddComponent<ParticleSystem>();
    rain->emissionRate = float(Weather::kMaxRainRate);
    rain->startLifetime = 2;
    // Far above the 598 or so particles expected alive, so the cap does not shape the result.
    rain->maxParticles = 5000;
    rain->Play();
    // 180 steps of 1/60 s make 3 s, longer than the 2 s a particle lives. Births and deaths have
    // evened out before timing starts; otherwise the first samples would measure a half-filled
    // system.
    for (int i = 0; i < 180; ++i) rain->Simulate(1.0f / 60);
    for (auto _ : state) {
        rain->Simulate(1.0f / 60);
        benchmark::DoNotOptimize(rain->particleCount());
    }
    state.counters["particles"] = rain->particleCount();
    Engine::reset();
}
BENCHMARK(BM_HeavyRainStep);

void BM_EffectsFrame(benchmark::State& state) {
    Engine::reset();
    // With the echo off, printing log lines does not enter the frame time, and the fixed seed
    // below starts each run from the same random state.
    Logger::setEcho(false);
    Random::InitState(1);
    GameObject* camObj = Engine::createObject("Main Camera");
    camObj->tag = Camera::kMainCameraTag;
    camObj->AddComponent<Camera>();
    GameObject* rainObj = Engine::createObject("Rain");
    auto* rain = rainObj->AddComponent<ParticleSystem>();
    rain->startLifetime = 2;
    rainObj->AddComponent<Weather>()->particles = rain;
    auto* timer = Engine::createObject("pnl_timer")->AddComponent<Timer_Kivex>();
    timer->timerText = Engine::createObject("Label")->AddComponent<Text>();
    timer->StartTimer(1e9f);
    auto* clock = Engine::createObject("Clock")->AddComponent<DateHour>();
    clock->Stamp = Engine::createObject("Stamp")->AddComponent<Text>();
    // The benchmark argument is the number of spinning pickups.
    for (int i = 0; i < state.range(0); ++i)
        Engine::createObject("Pickup")->AddComponent<Toolkit_Rotate>()->Y = 90;
    Engine::createObject("Sign")->AddComponent<BilboardRender>();
    // These frames are not timed, which keeps one-off start-up work out of the measurement.
    Engine::runFrames(120);
    for (auto _ : state) Engine::frame(1.0 / 60);
    Engine::reset();
}
// Runs with 0 and 100 pickups; the difference between the two times is the cost of 100 rotators.
BENCHMARK(BM_EffectsFrame)->Arg(0)->Arg(100);

}  // namespace
